// The controlling terminal: raw mode, its size, and its modes given back on every way out.
#include "platform/host/terminal/tty_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

namespace {

constexpr cc_t CONTROL_C = 0x03;
constexpr cc_t CONTROL_Z = 0x1A;

// What a signal handler needs, prepared beforehand: handlers may only call
// async-signal-safe functions.
int tty_fd = -1;
termios saved_modes;
termios raw_modes;
bool have_saved_modes = false;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t reading_keys = 1;
volatile sig_atomic_t paste_on = 0;
bool plain_terminal = false;
volatile sig_atomic_t resume_noted = 0;
volatile sig_atomic_t resize_noted = 0;
bool can_stop = false;
bool stop_handlers_installed = false;

// Two buffers: the one a handler may be reading is never the one being
// written.
char exit_position[2][TtySession::SIGNAL_EXIT_MAX];
volatile sig_atomic_t exit_position_length[2] = {0, 0};
volatile sig_atomic_t exit_position_current = 0;
std::string resume_redraw[2];
volatile sig_atomic_t resume_redraw_current = 0;

// Attributes reset, cursor shown, automatic margins back on.
const char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h";
// Cancels a sequence a signal may have cut off half way.
const char CANCEL[] = "\x18";
const char PASTE_OFF[] = "\x1b[?2004l";
const char PASTE_ON[] = "\x1b[?2004h";

void write_raw(const char *bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(tty_fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= std::size_t(n);
    }
}

void give_back(bool below_last_row) {
    if (!raw_active) return;
    raw_active = 0;
    if (plain_terminal) {
        if (below_last_row) write_raw("\r\n", 2);
        tcsetattr(tty_fd, TCSADRAIN, &saved_modes);
        return;
    }
    if (below_last_row) {
        write_raw(CANCEL, sizeof CANCEL - 1);
        int current = exit_position_current;
        write_raw(exit_position[current], std::size_t(exit_position_length[current]));
    }
    if (paste_on) write_raw(PASTE_OFF, sizeof PASTE_OFF - 1);
    write_raw(RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
    tcsetattr(tty_fd, TCSADRAIN, &saved_modes);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

termios modes_for(bool keys) {
    termios modes = raw_modes;
    if (!keys) {
        modes.c_lflag |= ISIG;
        modes.c_cc[VINTR] = CONTROL_C;
        modes.c_cc[VSUSP] = can_stop ? CONTROL_Z : _POSIX_VDISABLE;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    }
    return modes;
}

void stop_here() {
    int saved_errno = errno;
    bool was_raw = raw_active;
    give_back(true);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // SA_NODEFER: stops here until SIGCONT
    if (was_raw) {
        termios modes = modes_for(reading_keys);
        raw_active = 1;
        tcsetattr(tty_fd, TCSANOW, &modes);
        if (paste_on) write_raw(PASTE_ON, sizeof PASTE_ON - 1);
        const std::string &redraw = resume_redraw[resume_redraw_current];
        write_raw(redraw.data(), redraw.size());
    }
    resume_noted = 1;
    errno = saved_errno;
}

void on_stop(int);

void reinstall_stop() { install(SIGTSTP, on_stop, SA_NODEFER | SA_RESTART); }

void on_stop(int) {
    stop_here();
    reinstall_stop();
}

void on_continue(int) { resume_noted = 1; }
void on_resize(int) { resize_noted = 1; }

void restore_at_exit() { give_back(false); }

void install_stop_handlers() {
    if (stop_handlers_installed) return;
    stop_handlers_installed = true;
    reinstall_stop();
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    std::atexit(restore_at_exit);
}

}  // namespace

void tty_give_back_from_signal() { give_back(true); }

TtySession::~TtySession() {
    restore();
    if (fd_ >= 0) close(fd_);
    tty_fd = -1;
}

bool TtySession::open() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    tty_fd = fd_;
    return fd_ >= 0;
}

bool TtySession::size(int *rows, int *columns) const {
    winsize size{};
    if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) {
        return false;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
}

bool TtySession::job_control() {
    // An orphaned process group (no member with a parent in another group of
    // the same session) is never stopped by the terminal: no shell would
    // resume it.
    pid_t parent = getppid();
    return getpgid(parent) != getpgrp() && getsid(parent) == getsid(0);
}

bool TtySession::enter_raw() {
    if (fd_ < 0) return false;
    if (!have_saved_modes) {
        if (tcgetattr(fd_, &saved_modes) < 0) return false;
        have_saved_modes = true;
    }
    install_stop_handlers();
    can_stop = job_control();
    raw_modes = saved_modes;
    raw_modes.c_iflag &= tcflag_t(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON));
    raw_modes.c_oflag &= tcflag_t(~OPOST);
    raw_modes.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw_modes.c_cflag = (raw_modes.c_cflag & tcflag_t(~(CSIZE | PARENB))) | CS8;
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    termios modes = modes_for(reading_keys);
    // Marked first: a signal arriving during the change still restores.
    raw_active = 1;
    if (tcsetattr(fd_, TCSADRAIN, &modes) < 0) {
        raw_active = 0;
        return false;
    }
    return true;
}

void TtySession::set_reading_keys(bool reading) {
    if (reading_keys == int(reading)) return;
    reading_keys = reading;
    if (!raw_active) return;
    termios modes = modes_for(reading);
    tcsetattr(fd_, TCSANOW, &modes);
}

void TtySession::suspend() {
    stop_here();
    reinstall_stop();  // the stop put the default action back
}

void TtySession::restore() { give_back(false); }

void TtySession::set_exit_position(std::string_view bytes) {
    int next = 1 - exit_position_current;
    std::size_t length = bytes.size() < std::size_t(SIGNAL_EXIT_MAX) ? bytes.size() : 0;
    std::memcpy(exit_position[next], bytes.data(), length);
    exit_position_length[next] = sig_atomic_t(length);
    exit_position_current = next;
}

void TtySession::set_resume_redraw(std::string redraw) {
    int next = 1 - resume_redraw_current;
    resume_redraw[next] = std::move(redraw);
    resume_redraw_current = next;
}

void TtySession::set_plain(bool plain) { plain_terminal = plain; }

void TtySession::set_paste(bool on) {
    if (paste_on == int(on)) return;
    paste_on = on;
    if (raw_active) write_raw(on ? PASTE_ON : PASTE_OFF, (on ? sizeof PASTE_ON : sizeof PASTE_OFF) - 1);
}

bool TtySession::write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return done == bytes.size();
}

bool TtySession::resumed() {
    if (!resume_noted) return false;
    resume_noted = 0;
    return true;
}

bool TtySession::resized() {
    if (!resize_noted) return false;
    resize_noted = 0;
    return true;
}

}  // namespace host
