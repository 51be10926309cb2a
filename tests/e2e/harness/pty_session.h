// A program run in a pseudo-terminal for end-to-end tests, its output read through libvterm.
//
// Starting one
//   e2e::PtyOptions options;                 // 80x25, TERM=xterm-256color, LANG=C.UTF-8
//   options.program = QUIMP_PROGRAM;         // the default already when the macro is defined
//   options.env["NO_COLOR"] = "1";           // more variables (the rest of the environment is
//                                            //   PATH and HOME only; QUIMP_HOST_ADAPTER=mda
//                                            //   picks the emulated adapter)
//   options.rows = 24;                       // terminal size
//   options.stdin_text = "c:\\cat.pic\n";    // stdin from this text instead of the terminal
//   options.stdin_file = "/path";            //   ... or from this file
//   options.capture_stdout = true;           // stdout into a pipe, read with stdout_text()
//   options.stdout_file = "/path";           //   ... or into this file
//   options.capture_stderr = true;           // stderr into a pipe, read with stderr_text()
//   options.directory = "/tmp/x";            // working directory of the program
//   options.job_control = true;              // own process group, as under a shell:
//                                            //   SIGTSTP then really stops it
//   options = e2e::with_full_disk(options);  // every write fails as on a full disk
//   e2e::PtySession session(options);
//   ASSERT_TRUE(session.started()) << session.error();
//
// Talking to it (every wait has a timeout in milliseconds, 5000 by default,
// and gives false when it ran out; nothing here blocks without one)
//   session.send("c:\\cat.pic\r");           // bytes as typed (Enter is "\r")
//   session.send(e2e::KEY_F1);                // xterm key sequences, see below
//   session.send(e2e::KEY_ESCAPE);            // a lone Escape is told from a sequence only
//                                            //   by a pause: wait for its effect before
//                                            //   sending the next key
//   session.wait_for_text("Done!!!");        // until the screen shows the text
//   session.wait_until([](const e2e::VtermScreen &s) { return s.cursor().row == 3; });
//   session.wait_for_output("\x1b[2J", from); // until output() holds the bytes after `from`
//   session.wait_exit();                     // until it ended and its output is read
//   session.exit_code();                     // exit status, -1 if killed by a signal
//   session.exit_signal();                   // the signal that ended it, 0 if none
//   session.signal(SIGTERM);                 // send a signal to the program
//   session.resize(24, 80);                  // the terminal changes size (SIGWINCH)
//
// Reading it
//   session.screen()                         // e2e::VtermScreen, see vterm_screen.h:
//                                            //   row_text, cell(row, col).fg.rgb(), cursor()
//   session.output()                         // every byte the program wrote to the terminal
//   session.stdout_text(), stderr_text()     // when captured
//   session.terminal_modes()                 // the pty's termios now (after the end too)
//   session.initial_modes()                  // the termios it started with (the
//                                            //   kernel's defaults: canonical, echo)
//   e2e::modes_difference(a, b)              // "" when the modes a program must restore match,
//                                            //   else what differs ("ECHO off, ICANON off")
//
// Without a terminal: run_detached runs a program with no controlling
// terminal at all (no /dev/tty), stdin from text or /dev/null, stdout and
// stderr captured, killed after the timeout.
//   e2e::DetachedResult result = e2e::run_detached(options, 5000);
//   result.exit_code, result.exit_signal, result.timed_out, result.stdout_text, result.stderr_text
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/vterm_screen.h"

namespace e2e {

constexpr int DEFAULT_TIMEOUT_MS = 5000;

// Keys as xterm sends them (normal cursor mode).
inline constexpr const char *KEY_ENTER = "\r";
inline constexpr const char *KEY_ESCAPE = "\x1b";
inline constexpr const char *KEY_BACKSPACE = "\x7f";
inline constexpr const char *KEY_TAB = "\t";
inline constexpr const char *KEY_UP = "\x1b[A";
inline constexpr const char *KEY_DOWN = "\x1b[B";
inline constexpr const char *KEY_RIGHT = "\x1b[C";
inline constexpr const char *KEY_LEFT = "\x1b[D";
inline constexpr const char *KEY_HOME = "\x1b[H";
inline constexpr const char *KEY_END = "\x1b[F";
inline constexpr const char *KEY_INSERT = "\x1b[2~";
inline constexpr const char *KEY_DELETE = "\x1b[3~";
inline constexpr const char *KEY_PAGE_UP = "\x1b[5~";
inline constexpr const char *KEY_PAGE_DOWN = "\x1b[6~";
inline constexpr const char *KEY_F1 = "\x1bOP";
inline constexpr const char *KEY_F2 = "\x1bOQ";
inline constexpr const char *KEY_F3 = "\x1bOR";
inline constexpr const char *KEY_F4 = "\x1bOS";
inline constexpr const char *KEY_F5 = "\x1b[15~";
inline constexpr const char *KEY_F6 = "\x1b[17~";
inline constexpr const char *KEY_F7 = "\x1b[18~";
inline constexpr const char *KEY_F8 = "\x1b[19~";
inline constexpr const char *KEY_F9 = "\x1b[20~";
inline constexpr const char *KEY_F10 = "\x1b[21~";

struct PtyOptions {
#ifdef QUIMP_PROGRAM
    std::string program = QUIMP_PROGRAM;
#else
    std::string program;
#endif
    std::vector<std::string> args;
    int rows = 25;
    int columns = 80;
    std::string term = "xterm-256color";  // empty: TERM is not set
    std::map<std::string, std::string> env;
    std::string directory;  // empty: the test's own
    // The program in a process group of its own under a waiting session
    // leader, as a shell with job control runs it: only then does SIGTSTP
    // stop it (an orphaned process group ignores stop signals).
    bool job_control = false;

    std::string stdin_file;
    std::optional<std::string> stdin_text;  // read, then end of file
    std::string stdout_file;
    bool capture_stdout = false;
    bool capture_stderr = false;
};

// The same run with no file allowed to grow and SIGXFSZ ignored (the program
// under /bin/sh): every write fails as on a full disk.
PtyOptions with_full_disk(PtyOptions options);

class PtySession {
public:
    explicit PtySession(const PtyOptions &options = PtyOptions());
    // Kills the program (SIGKILL) if it still runs.
    ~PtySession();
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;

    bool started() const { return pid_ > 0; }
    const std::string &error() const { return error_; }
    pid_t pid() const { return program_pid_; }

    void send(std::string_view bytes);
    void signal(int number);
    void resize(int rows, int columns);

    // Reads what has come within timeout_ms; true when something came.
    bool pump(int timeout_ms = 0);
    bool wait_until(const std::function<bool(const VtermScreen &)> &condition,
                    int timeout_ms = DEFAULT_TIMEOUT_MS);
    bool wait_for_text(std::string_view utf8, int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Until `bytes` appears in output() (counting from byte `from`).
    bool wait_for_output(std::string_view bytes, std::size_t from = 0,
                         int timeout_ms = DEFAULT_TIMEOUT_MS);
    bool wait_exit(int timeout_ms = DEFAULT_TIMEOUT_MS);

    bool exited() const { return exited_; }
    int exit_code() const;
    int exit_signal() const;

    const VtermScreen &screen() const { return *screen_; }
    const std::string &output() const { return output_; }
    const std::string &stdout_text() const { return stdout_text_; }
    const std::string &stderr_text() const { return stderr_text_; }

    termios terminal_modes() const;
    const termios &initial_modes() const { return initial_modes_; }

private:
    void reap(bool block);
    bool read_ready(int timeout_ms);

    std::unique_ptr<VtermScreen> screen_;
    std::string error_;
    pid_t pid_ = -1;          // the child waited for
    pid_t program_pid_ = -1;  // the program (the same unless job_control)
    int master_ = -1;
    int slave_ = -1;  // kept open: the modes can be read after the end
    int stdout_pipe_ = -1;
    int stderr_pipe_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
    std::string stdout_text_;
    std::string stderr_text_;
    termios initial_modes_{};
};

// What differs between two terminal modes in the flags a full-screen program
// changes and must give back: "" when nothing does.
std::string modes_difference(const termios &expected, const termios &actual);

struct DetachedResult {
    bool started = false;
    std::string error;
    bool timed_out = false;
    int exit_code = -1;
    int exit_signal = 0;
    std::string stdout_text;
    std::string stderr_text;
};
// Runs options.program in a new session without a controlling terminal;
// stdin from options.stdin_text / stdin_file, else /dev/null. Rows, columns
// and the capture switches do not apply.
DetachedResult run_detached(const PtyOptions &options, int timeout_ms = DEFAULT_TIMEOUT_MS);

}  // namespace e2e
