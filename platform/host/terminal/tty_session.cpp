// The controlling terminal: raw mode, its size, and its modes given back on every way out.
#include "platform/host/terminal/tty_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {

namespace {

// What a signal handler needs, prepared beforehand: handlers may only call
// async-signal-safe functions.
int tty_fd = -1;
termios saved_modes;
bool have_saved_modes = false;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t resume_noted = 0;
volatile sig_atomic_t resize_noted = 0;
bool handlers_installed = false;

// Attributes reset, cursor shown, automatic margins back on.
const char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h";

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void restore_now() {
    if (!raw_active) return;
    raw_active = 0;
    ssize_t ignored = write(tty_fd, RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
    (void)ignored;
    tcsetattr(tty_fd, TCSADRAIN, &saved_modes);
}

void on_ending(int number) {
    restore_now();
    signal(number, SIG_DFL);
    raise(number);  // SA_NODEFER: delivered at once, with the default action
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

void on_stop(int) {
    int saved_errno = errno;
    restore_now();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, on_stop, SA_NODEFER | SA_RESTART);
    resume_noted = 1;
    errno = saved_errno;
}

void on_continue(int) { resume_noted = 1; }
void on_resize(int) { resize_noted = 1; }

void restore_at_exit() { restore_now(); }

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int number : ENDING_SIGNALS) install(number, on_ending, SA_NODEFER);
    for (int number : CRASH_SIGNALS) install(number, on_ending, SA_NODEFER);
    install(SIGTSTP, on_stop, SA_NODEFER | SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    std::atexit(restore_at_exit);
}

}  // namespace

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

bool TtySession::enter_raw() {
    if (fd_ < 0) return false;
    if (!have_saved_modes) {
        if (tcgetattr(fd_, &saved_modes) < 0) return false;
        have_saved_modes = true;
    }
    install_handlers();
    termios raw = saved_modes;
    raw.c_iflag &= tcflag_t(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON));
    raw.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag = (raw.c_cflag & tcflag_t(~(CSIZE | PARENB))) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Marked first: a signal arriving during the change still restores.
    raw_active = 1;
    if (tcsetattr(fd_, TCSADRAIN, &raw) < 0) {
        raw_active = 0;
        return false;
    }
    return true;
}

void TtySession::restore() { restore_now(); }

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
