// Signals that end the program: the terminal given back and the temporary file removed first.
#include "platform/host/ending_signals.h"

#include <signal.h>

#include "platform/host/files/safe_replace.h"
#include "platform/host/terminal/tty_session.h"

namespace host {

namespace {

const int ENDING_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    // Crashes: the same way out, then the default action (a core file where allowed).
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
};

const int IGNORED_SIGNALS[] = {SIGPIPE, SIGXFSZ};

void on_ending(int number) {
    tty_give_back_from_signal();
    remove_pending_temp_file();
    signal(number, SIG_DFL);
    raise(number);  // SA_NODEFER: delivered at once, with the default action
}

void install(int number, void (*handler)(int)) {
    // A signal ignored by whoever started the program (nohup, a background
    // job's SIGINT) stays ignored.
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(number, &action, nullptr);
}

}  // namespace

void install_ending_signals() {
    for (int number : ENDING_SIGNALS) install(number, on_ending);
    // Real-time signals end a process too when nobody handles them.
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install(number, on_ending);
    for (int number : IGNORED_SIGNALS) install(number, SIG_IGN);
}

}  // namespace host
