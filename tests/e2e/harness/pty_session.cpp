// A program run in a pseudo-terminal for end-to-end tests, its output read through libvterm.
#include "harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// The longest single wait in the polling loops. It bounds how late they notice that the child has
// exited, which poll on the descriptors need not report.
constexpr int POLL_SLICE_MS = 20;
// After the program ended, its last output may still be on its way through
// the pty: read until nothing more comes for this long.
constexpr int DRAIN_QUIET_MS = 100;
// Exclusive bound: descriptors up to 1023 are closed in the child.
constexpr int HIGHEST_FD_CLOSED = 1024;
// The status a shell also uses for a command it cannot find. The real reason travels over the
// error pipe.
constexpr int EXEC_FAILED_STATUS = 127;
// Size of one read; drain_into() repeats it until nothing is left.
constexpr std::size_t READ_CHUNK = 4096;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Parts of a millisecond
// are cut off, so 0.9 ms left counts as 0 and the callers treat it as time over.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Everything the child needs, made before fork so that the child only calls
// async-signal-safe functions.
struct ChildPlan {
    // argv and envp below point into these strings. Once the pointers are taken, the two storage
    // vectors must not grow and the plan must not be copied.
    std::vector<std::string> argv_storage;
    std::vector<std::string> env_storage;
    std::vector<char *> argv;
    std::vector<char *> envp;
    int stdin_fd = -1;   // -1: the terminal (or /dev/null when detached)
    int stdout_fd = -1;  // -1: the terminal
    // -1: the terminal, as for stdout. Without a terminal both need a descriptor, which
    // run_detached() provides.
    int stderr_fd = -1;
    int terminal_fd = -1;  // the pty slave, made the controlling terminal
    std::string directory;
    bool job_control = false;
    // Write end of the start-up pipe; start_child() sets it before the fork.
    int error_pipe = -1;
};

// Messages on the start-up pipe: the program's pid, or why it did not start.
struct StartMessage {
    // TAG_PID or TAG_ERRNO, which decides how value is read. Program and leader may both write to
    // the pipe; a message this small is written in one piece, so the two cannot mix.
    int tag;
    int value;
};
constexpr int TAG_PID = 'P';
constexpr int TAG_ERRNO = 'E';

// Builds the environment from scratch instead of passing on the test runner's, so that settings of
// the caller's shell do not change results. PATH and HOME are taken over, LANG is fixed.
void build_command(const PtyOptions &options, ChildPlan *plan) {
    plan->argv_storage.push_back(options.program);
    for (const std::string &arg : options.args) plan->argv_storage.push_back(arg);

    std::map<std::string, std::string> env;
    const char *path = std::getenv("PATH");
    env["PATH"] = path ? path : "/usr/local/bin:/usr/bin:/bin";
    if (const char *home = std::getenv("HOME")) env["HOME"] = home;
    env["LANG"] = "C.UTF-8";
    if (!options.term.empty()) env["TERM"] = options.term;
    // Comes last, so an entry in options.env replaces the defaults above, PATH and TERM included.
    for (const auto &entry : options.env) env[entry.first] = entry.second;
    for (const auto &entry : env) plan->env_storage.push_back(entry.first + "=" + entry.second);

    // Taken after both storage vectors are complete: a later push_back could move the strings and
    // leave these pointers dangling.
    for (std::string &arg : plan->argv_storage) plan->argv.push_back(arg.data());
    // execve finds the end of the list by this null pointer; the same holds for envp.
    plan->argv.push_back(nullptr);
    for (std::string &entry : plan->env_storage) plan->envp.push_back(entry.data());
    plan->envp.push_back(nullptr);
    plan->directory = options.directory;
    plan->job_control = options.job_control;
}

// A file holding `text`, already unlinked, positioned at its start.
int text_file(const std::string &text, std::string *error) {
    char name[] = "/tmp/e2e-stdin-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        *error = std::string("mkstemp: ") + std::strerror(errno);
        return -1;
    }
    // The open descriptor keeps the contents alive, and the file vanishes by itself when the last
    // copy is closed, even if a test crashes.
    unlink(name);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::string("writing stdin text: ") + std::strerror(errno);
            // Closed after the message is built, since close may change errno.
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    // The child shares this file position. Left at the end of the text, its first read would
    // report end of file.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// A given text wins over a file name. With neither, *fd is left alone and the call succeeds, so
// the plan's -1 lets run_child() choose the terminal or /dev/null.
bool open_stdin(const PtyOptions &options, int *fd, std::string *error) {
    if (options.stdin_text) {
        *fd = text_file(*options.stdin_text, error);
        return *fd >= 0;
    }
    if (!options.stdin_file.empty()) {
        *fd = open(options.stdin_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (*fd < 0) *error = "open " + options.stdin_file + ": " + std::strerror(errno);
        return *fd >= 0;
    }
    return true;
}

// A failed write is ignored, as the child has no other way to report it.
void send_message(int pipe_fd, int tag, int value) {
    StartMessage message = {tag, value};
    ssize_t ignored = write(pipe_fd, &message, sizeof message);
    (void)ignored;
}

// Call it directly after the failing call, while errno still holds the reason. _exit skips the
// exit handlers and stream buffers copied from the test process, which would otherwise run or be
// written twice.
void child_fail(int error_pipe) {
    send_message(error_pipe, TAG_ERRNO, errno);
    _exit(EXEC_FAILED_STATUS);
}

// As a shell with job control does it: the program in a process group of its
// own, in the foreground, under a session leader that waits for it and ends
// as it ended. A stop signal then really stops the program (in an orphaned
// process group the kernel would discard it).
void run_under_leader(int terminal_fd, int error_pipe) {
    // From here two processes run this function: the child returns to run_child() and execs the
    // program, the parent stays here as leader and never returns.
    pid_t program = fork();
    if (program < 0) child_fail(error_pipe);
    if (program == 0) {
        // Done here and again in the leader, so the group exists whichever of the two runs first.
        setpgid(0, 0);
        sigset_t ttou, old;
        sigemptyset(&ttou);
        // The new group is still in the background, and tcsetpgrp from there raises SIGTTOU, which
        // would stop the program before it starts. The old mask is put back afterwards because a
        // blocked signal stays blocked across exec.
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetpgrp(terminal_fd, getpid());
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return;  // goes on to exec the program
    }
    setpgid(program, program);
    // Signals from the tests must reach the program, not this leader, so its pid is reported. This
    // has to happen before the loop below closes the pipe.
    send_message(error_pipe, TAG_PID, program);
    // The leader holds nothing open: the program's pipes end with the program.
    for (int fd = 0; fd < HIGHEST_FD_CLOSED; ++fd) close(fd);
    // The leader must outlive terminal signals in order to report the program's end. Set after the
    // fork, because ignored signals stay ignored across exec and the program would inherit them.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM}) {
        signal(sig, SIG_IGN);
    }
    int status = 0;
    // Without WUNTRACED a stopped program does not end this wait; the leader stays until the
    // program really exits or is killed.
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    int sig = WTERMSIG(status);
    // Ends the leader by the same signal, so that waitpid in the test sees it: a program killed by
    // SIGTERM makes exit_signal() return 15. The signal may be ignored from above, hence the
    // default action and the empty mask first.
    signal(sig, SIG_DFL);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    kill(getpid(), sig);
    // Reached when the signal did not end the leader.
    _exit(EXEC_FAILED_STATUS);
}

// Runs between fork and exec and ends in execve or _exit. The order matters: the session comes
// before the terminal, the terminal before job control, and the descriptors are closed after they
// have been copied into place.
[[noreturn]] void run_child(const ChildPlan &plan) {
    // Blocked and ignored signals both survive exec, so whatever the test process had set is
    // undone here and in the loop below.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD,
                    SIGWINCH, SIGCONT}) {
        signal(sig, SIG_DFL);
    }
    // A controlling terminal can be acquired only by a session leader that has none yet. A
    // detached run stops at this step and so has no controlling terminal.
    if (setsid() < 0) child_fail(plan.error_pipe);
    if (plan.terminal_fd >= 0 && ioctl(plan.terminal_fd, TIOCSCTTY, 0) < 0) {
        child_fail(plan.error_pipe);
    }
    // Crashes under test leave no core files behind.
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // run_under_leader() returns in the new program process alone, which goes on below. Without a
    // terminal the option has no effect.
    if (plan.job_control && plan.terminal_fd >= 0) {
        run_under_leader(plan.terminal_fd, plan.error_pipe);
    }
    // A descriptor from the plan takes precedence over the terminal, separately for each of the
    // three streams.
    int in = plan.stdin_fd >= 0 ? plan.stdin_fd : plan.terminal_fd;
    if (in < 0) in = open("/dev/null", O_RDONLY);
    if (in < 0) child_fail(plan.error_pipe);
    int out = plan.stdout_fd >= 0 ? plan.stdout_fd : plan.terminal_fd;
    int err = plan.stderr_fd >= 0 ? plan.stderr_fd : plan.terminal_fd;
    // dup2 clears close-on-exec on the copies.
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0) {
        child_fail(plan.error_pipe);
    }
    for (int fd = STDERR_FILENO + 1; fd < HIGHEST_FD_CLOSED; ++fd) {
        // The error pipe stays open to report a failing chdir or execve. Its close-on-exec flag
        // closes it when the exec succeeds.
        if (fd != plan.error_pipe) close(fd);
    }
    // Done before the exec, so a relative program path is resolved from the new folder. execve
    // does not search PATH either.
    if (!plan.directory.empty() && chdir(plan.directory.c_str()) < 0) child_fail(plan.error_pipe);
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    child_fail(plan.error_pipe);
    // child_fail() has already ended the process but is not declared as doing so; this keeps the
    // [[noreturn]] promise for the compiler.
    _exit(EXEC_FAILED_STATUS);
}

// Forks and starts the child; the error pipe tells an exec failure apart.
pid_t start_child(ChildPlan *plan, pid_t *program, std::string *error) {
    int pipe_fds[2];
    // Close-on-exec is what signals success: a successful exec closes the last write end, and the
    // reader below gets end of file without an errno message.
    if (pipe2(pipe_fds, O_CLOEXEC) < 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    plan->error_pipe = pipe_fds[1];
    pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return -1;
    }
    if (pid == 0) run_child(*plan);
    // The parent's own write end must go first, or the loop below would never see end of file.
    close(pipe_fds[1]);
    *program = pid;
    StartMessage message;
    int failure = 0;
    // Reads to the end of the pipe. A plain start sends nothing, a start under a leader sends the
    // pid, and a failed exec adds an errno, possibly before the pid arrives.
    for (;;) {
        ssize_t n = read(pipe_fds[0], &message, sizeof message);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof message)) break;
        // Under a leader this differs from the returned pid: the leader is waited for, the program
        // gets the signals.
        if (message.tag == TAG_PID) *program = message.value;
        if (message.tag == TAG_ERRNO) failure = message.value;
    }
    close(pipe_fds[0]);
    if (failure != 0) {
        *error = "cannot start " + plan->argv_storage[0] + ": " + std::strerror(failure);
        // The failed child has still to be waited for, or it would remain as a zombie.
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; closes and clears *fd at end of file.
bool drain_into(int *fd, std::string *into) {
    bool got = false;
    char buffer[READ_CHUNK];
    // Needs a non-blocking descriptor, or the read after the last byte would hang. With *fd
    // already -1 it does nothing and returns false.
    while (*fd >= 0) {
        ssize_t n = read(*fd, buffer, sizeof buffer);
        if (n > 0) {
            into->append(buffer, static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing more for now, but the other side is still open, so the descriptor is kept for
        // the next call.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of file, or EIO on a pty nobody holds any more.
        close(*fd);
        *fd = -1;
    }
    return got;
}

bool make_pipe(int *read_end, int *write_end, std::string *error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    *read_end = fds[0];
    *write_end = fds[1];
    // The read end alone is made non-blocking; the program gets an ordinary blocking pipe to write
    // to.
    set_nonblocking(*read_end);
    return true;
}

// Setting -1 makes a second call harmless, so clean-up code can call it without knowing what was
// opened.
void close_fd(int *fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

// A file size limit of 0 makes writes that extend a file fail, and ignoring SIGXFSZ turns the
// deadly signal into a write error; both survive exec. The old program becomes "$0" and its
// arguments "$@": program p with argument a runs as /bin/sh -c ... p a.
PtyOptions with_full_disk(PtyOptions options) {
    options.args.insert(options.args.begin(), {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", options.program});
    options.program = "/bin/sh";
    return options;
}

// ---- PtySession ------------------------------------------------------------

PtySession::PtySession(const PtyOptions &options)
    : screen_(std::make_unique<VtermScreen>(options.rows, options.columns)) {
    // The emulated terminal answers queries from the program, and the answers go back as if typed.
    screen_->on_answer([this](const char *bytes, std::size_t length) {
        send(std::string_view(bytes, length));
    });
    if (options.program.empty()) {
        error_ = "no program given";
        return;
    }
    ChildPlan plan;
    build_command(options, &plan);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return;
    }
    // Keeps both pty ends out of programs started by other sessions, which could otherwise hold
    // this terminal open.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    set_nonblocking(master_);
    // Taken before the program can change anything, as the reference for what it should restore.
    tcgetattr(slave_, &initial_modes_);
    // The session keeps its own copy of the slave open until it is destroyed. terminal_modes()
    // therefore works after the program has ended, and the master reports "nothing now" instead of
    // an error.
    plan.terminal_fd = slave_;

    int stdout_write = -1;
    int stderr_write = -1;
    // ready carries the first failure through the steps below: later ones are skipped, and error_
    // keeps the first reason.
    bool ready = open_stdin(options, &plan.stdin_fd, &error_);
    if (ready && !options.stdout_file.empty()) {
        plan.stdout_fd =
            open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (plan.stdout_fd < 0) {
            error_ = "open " + options.stdout_file + ": " + std::strerror(errno);
            ready = false;
        }
    } else if (ready && options.capture_stdout) {
        ready = make_pipe(&stdout_pipe_, &stdout_write, &error_);
        plan.stdout_fd = stdout_write;
    }
    if (ready && options.capture_stderr) {
        ready = make_pipe(&stderr_pipe_, &stderr_write, &error_);
        plan.stderr_fd = stderr_write;
    }
    if (ready) pid_ = start_child(&plan, &program_pid_, &error_);
    // The child has its own copies by now. If the write ends stayed open here, the capture pipes
    // would never reach end of file.
    if (plan.stdin_fd >= 0) close(plan.stdin_fd);
    // With a capture pipe plan.stdout_fd is the same descriptor as stdout_write, closed just
    // below; the test on stdout_file avoids closing it twice.
    if (!options.stdout_file.empty() && plan.stdout_fd >= 0) close(plan.stdout_fd);
    close_fd(&stdout_write);
    close_fd(&stderr_write);
    if (pid_ < 0) {
        close_fd(&stdout_pipe_);
        close_fd(&stderr_pipe_);
    }
}

PtySession::~PtySession() {
    if (pid_ > 0 && !exited_) {
        // Under a leader these are two processes, and killing the leader alone could leave the
        // program running. SIGKILL cannot be ignored, so the blocking reap that follows comes to
        // an end.
        kill(program_pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(true);
    }
    close_fd(&master_);
    close_fd(&slave_);
    close_fd(&stdout_pipe_);
    close_fd(&stderr_pipe_);
}

// Writes everything, in pieces if the pty takes only part. On an error, or when the default
// timeout has passed, the rest is dropped without a report, and a later wait in the test shows it.
void PtySession::send(std::string_view bytes) {
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(DEFAULT_TIMEOUT_MS);
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && remaining_ms(deadline) > 0) {
            // The program is not reading; keep its output moving meanwhile.
            pump(POLL_SLICE_MS);
            continue;
        }
        break;
    }
}

// Sends nothing once the child has been reaped, because the system may have given its pid to
// another process.
void PtySession::signal(int number) {
    if (pid_ > 0 && !exited_) kill(program_pid_, number);
}

// Screen and pty must agree on the size, or output would be laid out for one and drawn on the
// other. The kernel announces a changed size to the foreground process group with SIGWINCH.
void PtySession::resize(int rows, int columns) {
    screen_->resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

// Collects the exit status once; later calls return at once. Without block, waitpid gives 0 while
// the child is still running and nothing changes.
void PtySession::reap(bool block) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) {
        exited_ = true;
        status_ = status;
    }
}

bool PtySession::read_ready(int timeout_ms) {
    pollfd fds[3];
    int count = 0;
    // Descriptors that are closed or were never opened are -1 and left out. With none left the
    // function returns at once, without waiting for the timeout.
    for (int fd : {master_, stdout_pipe_, stderr_pipe_}) {
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    if (count == 0) return false;
    int n = poll(fds, static_cast<nfds_t>(count), timeout_ms);
    // A hang-up also counts as ready, so that drain_into() gets to see the end of file and closes
    // the descriptor.
    return n > 0;
}

bool PtySession::pump(int timeout_ms) {
    if (!read_ready(timeout_ms)) return false;
    // The screen keeps its state between calls and must get each byte once, so it is handed just
    // the part added after this position.
    std::size_t before = output_.size();
    bool got = drain_into(&master_, &output_);
    if (output_.size() > before) screen_->write(output_.data() + before, output_.size() - before);
    // The drain stands left of || on purpose: the other way round, output on the terminal would
    // skip reading the pipe. Captured text does not reach the screen.
    got = drain_into(&stdout_pipe_, &stdout_text_) || got;
    got = drain_into(&stderr_pipe_, &stderr_text_) || got;
    return got;
}

bool PtySession::wait_until(const std::function<bool(const VtermScreen &)> &condition,
                            int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the clock, so a condition that already holds succeeds even with a timeout
        // of 0.
        if (condition(*screen_)) return true;
        if (exited_) {
            // Only what is still in the pty can change the screen now.
            while (pump(DRAIN_QUIET_MS)) {
                if (condition(*screen_)) return true;
                if (remaining_ms(deadline) == 0) return false;
            }
            return condition(*screen_);
        }
        // Short waits alternate with reap(), so an exit without any output is noticed within a
        // slice. The next turn then takes the branch above and reads what was left behind.
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        pump(left < POLL_SLICE_MS ? left : POLL_SLICE_MS);
        reap(false);
    }
}

// Looks at the screen as it stands now; text that was drawn and then overwritten is not found.
// wait_for_output() searches the raw bytes instead.
bool PtySession::wait_for_text(std::string_view utf8_text, int timeout_ms) {
    std::string wanted(utf8_text);
    return wait_until([&](const VtermScreen &s) { return s.contains(wanted); }, timeout_ms);
}

// Searches everything received so far, starting at byte from. A caller can pass an earlier output
// size to skip what came before.
bool PtySession::wait_for_output(std::string_view bytes, std::size_t from, int timeout_ms) {
    std::string wanted(bytes);
    return wait_until(
        [&](const VtermScreen &) {
            return output_.size() >= from && output_.find(wanted, from) != std::string::npos;
        },
        timeout_ms);
}

bool PtySession::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        pump(left < POLL_SLICE_MS ? left : POLL_SLICE_MS);
        reap(false);
    }
    // The exit can be seen before the last output, so reading goes on until the pty has been quiet
    // for DRAIN_QUIET_MS or time is up. The result is true either way, as the exit itself was
    // seen.
    while (pump(DRAIN_QUIET_MS) && remaining_ms(deadline) > 0) {
    }
    return true;
}

// -1 while the program is running or when a signal ended it; exit_signal() tells the two apart.
int PtySession::exit_code() const {
    return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// 0 while the program is running or when it exited by itself.
int PtySession::exit_signal() const {
    return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

// Asks through the session's own slave descriptor, so it also shows the modes a finished program
// left behind. Without a pty the result is all zero.
termios PtySession::terminal_modes() const {
    termios modes{};
    if (slave_ >= 0) tcgetattr(slave_, &modes);
    return modes;
}

// ---- Terminal modes --------------------------------------------------------

std::string modes_difference(const termios &expected, const termios &actual) {
    struct Flag {
        const char *name;
        // A pointer to member lets one table cover the input, output, control and local flag
        // words.
        tcflag_t termios::*field;
        tcflag_t bit;
    };
    static const Flag FLAGS[] = {
        {"BRKINT", &termios::c_iflag, BRKINT}, {"ICRNL", &termios::c_iflag, ICRNL},
        {"INLCR", &termios::c_iflag, INLCR},   {"IGNCR", &termios::c_iflag, IGNCR},
        {"ISTRIP", &termios::c_iflag, ISTRIP}, {"IXON", &termios::c_iflag, IXON},
        {"INPCK", &termios::c_iflag, INPCK},   {"OPOST", &termios::c_oflag, OPOST},
        {"ONLCR", &termios::c_oflag, ONLCR},   {"ECHO", &termios::c_lflag, ECHO},
        {"ECHOE", &termios::c_lflag, ECHOE},   {"ECHOK", &termios::c_lflag, ECHOK},
        {"ECHONL", &termios::c_lflag, ECHONL}, {"ICANON", &termios::c_lflag, ICANON},
        {"ISIG", &termios::c_lflag, ISIG},     {"IEXTEN", &termios::c_lflag, IEXTEN},
        {"TOSTOP", &termios::c_lflag, TOSTOP}, {"PARENB", &termios::c_cflag, PARENB},
    };
    struct Char {
        const char *name;
        int index;
    };
    static const Char CHARS[] = {
        {"VINTR", VINTR}, {"VQUIT", VQUIT}, {"VERASE", VERASE}, {"VKILL", VKILL},
        {"VEOF", VEOF},   {"VSUSP", VSUSP}, {"VMIN", VMIN},     {"VTIME", VTIME},
    };
    std::string out;
    auto add = [&out](const std::string &what) {
        if (!out.empty()) out += ", ";
        out += what;
    };
    for (const Flag &flag : FLAGS) {
        bool want = (expected.*flag.field & flag.bit) != 0;
        bool have = (actual.*flag.field & flag.bit) != 0;
        // Names the actual state: if echo was expected and is missing, the text is "ECHO off".
        // Equal modes give an empty string.
        if (want != have) add(std::string(flag.name) + (have ? " on" : " off"));
    }
    // CSIZE is a mask over several bits that together encode the character size, so it is compared
    // as a value and not as an on/off flag.
    if ((expected.c_cflag & CSIZE) != (actual.c_cflag & CSIZE)) add("CSIZE");
    for (const Char &c : CHARS) {
        if (expected.c_cc[c.index] != actual.c_cc[c.index]) {
            // Gives the actual value as a number, such as "VMIN 1" where something else was
            // expected.
            add(std::string(c.name) + " " + std::to_string(actual.c_cc[c.index]));
        }
    }
    return out;
}

// ---- Without a terminal ----------------------------------------------------

DetachedResult run_detached(const PtyOptions &options, int timeout_ms) {
    DetachedResult result;
    if (options.program.empty()) {
        result.error = "no program given";
        return result;
    }
    // terminal_fd stays -1, so the child gets no controlling terminal, and its standard input is
    // /dev/null unless the options name one.
    ChildPlan plan;
    build_command(options, &plan);
    int out_read = -1, out_write = -1, err_read = -1, err_write = -1;
    if (!open_stdin(options, &plan.stdin_fd, &result.error) ||
        !make_pipe(&out_read, &out_write, &result.error) ||
        !make_pipe(&err_read, &err_write, &result.error)) {
        // The steps above stop at the first failure, and what they had not opened is still -1.
        // err_write needs no closing, because the pipe it belongs to is the last step.
        close_fd(&plan.stdin_fd);
        close_fd(&out_read);
        close_fd(&out_write);
        close_fd(&err_read);
        return result;
    }
    plan.stdout_fd = out_write;
    plan.stderr_fd = err_write;
    pid_t program = -1;
    pid_t pid = start_child(&plan, &program, &result.error);
    // The child's ends must be closed here, or the loop below would never see the end of either
    // pipe.
    close_fd(&plan.stdin_fd);
    close_fd(&out_write);
    close_fd(&err_write);
    if (pid < 0) {
        close_fd(&out_read);
        close_fd(&err_read);
        return result;
    }
    result.started = true;

    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    bool reaped = false;
    // Waits for the exit and for the end of both pipes. A process left behind by the program that
    // still holds a pipe keeps the loop going until the timeout, even after the program has been
    // reaped.
    while (!reaped || out_read >= 0 || err_read >= 0) {
        int left = remaining_ms(deadline);
        if (left == 0) {
            result.timed_out = true;
            break;
        }
        pollfd fds[2];
        int count = 0;
        if (out_read >= 0) fds[count++] = {out_read, POLLIN, 0};
        if (err_read >= 0) fds[count++] = {err_read, POLLIN, 0};
        if (count > 0) {
            poll(fds, static_cast<nfds_t>(count), left < POLL_SLICE_MS ? left : POLL_SLICE_MS);
        } else {
            // Both pipes are closed but the child has not been reaped; a short sleep keeps the
            // loop from spinning.
            usleep(1000);
        }
        drain_into(&out_read, &result.stdout_text);
        drain_into(&err_read, &result.stderr_text);
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    }
    if (!reaped) {
        // The time ran out with the child still running. After the kill exit_signal is normally
        // SIGKILL, and timed_out tells this from a kill that came from elsewhere.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close_fd(&out_read);
    close_fd(&err_read);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.exit_signal = WTERMSIG(status);
    return result;
}

}  // namespace e2e
