// The controlling terminal: raw mode, its size, and its modes given back on every way out.
#pragma once

#include <string_view>

namespace host {

// One per program. While the program waits for a key every byte is a key
// (Ctrl+C and Ctrl+Z included, as on DOS); between key reads the terminal's
// own Ctrl+C ends the program and, under a shell with job control, Ctrl+Z
// suspends it. SIGTSTP gives the terminal back before the stop; SIGCONT and
// SIGWINCH only leave a note for resumed() and resized().
class TtySession {
public:
    TtySession() = default;
    ~TtySession();
    TtySession(const TtySession &) = delete;
    TtySession &operator=(const TtySession &) = delete;

    // Opens /dev/tty; false when the program has no terminal.
    bool open();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The terminal's size; false when it does not say.
    bool size(int *rows, int *columns) const;

    // Keys come byte by byte, unechoed, output goes out as it is written.
    bool enter_raw();
    // Key reads take Ctrl+C and Ctrl+Z as bytes; elsewhere they are the
    // terminal's signal keys. Only changes the modes when they differ.
    void set_reading_keys(bool reading);
    // The program's process group can be stopped and resumed by a shell.
    static bool job_control();
    // Gives the terminal back, stops the program as SIGTSTP would, and puts
    // raw mode back once it runs again.
    void suspend();
    // The modes as they were before enter_raw, attributes reset, cursor shown.
    void restore();

    // What brings the cursor below the last row drawn, sent only when the
    // program ends by a signal or stops. At most SIGNAL_EXIT_MAX bytes.
    static constexpr int SIGNAL_EXIT_MAX = 32;
    static void set_exit_position(std::string_view bytes);
    // What draws the whole screen again, sent as soon as the program runs
    // again after a stop, whatever it was doing.
    static void set_resume_redraw(std::string redraw);
    // A terminal without escape sequences: giving it back writes nothing.
    static void set_plain(bool plain);
    // Bracketed paste on or off (off again whenever the terminal is given back).
    static void set_paste(bool on);

    bool write_all(std::string_view bytes);
    // True once after each SIGCONT / SIGWINCH.
    static bool resumed();
    static bool resized();

private:
    int fd_ = -1;
};

// For handlers of signals that end the program: the terminal given back with
// the cursor below the last row drawn. Async-signal-safe; does nothing when
// the terminal is not in raw mode.
void tty_give_back_from_signal();

}  // namespace host
