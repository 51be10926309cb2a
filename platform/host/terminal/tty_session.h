// The controlling terminal: raw mode, its size, and its modes given back on every way out.
#pragma once

#include <string_view>

namespace host {

// One per program. Signals that end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, the crash signals) give the terminal back and then take their
// default course; SIGTSTP gives it back before the stop. SIGCONT and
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

    // Keys come byte by byte, unechoed, Ctrl+C and Ctrl+Z as bytes.
    bool enter_raw();
    // The modes as they were before enter_raw, attributes reset, cursor shown.
    void restore();

    bool write_all(std::string_view bytes);
    // True once after each SIGCONT / SIGWINCH.
    static bool resumed();
    static bool resized();

private:
    int fd_ = -1;
};

}  // namespace host
