// Child processes for the DOS tests: fork, exec, wait with a deadline.
#include "harness/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace dostest {

namespace {

// Runs in the child between fork and exec, so a failure can only be told through the exit status,
// and _exit leaves the parent's copied stdio buffers unflushed.
void redirect(const std::string &path, int target, int flags)
{
    const char *name = path.empty() ? "/dev/null" : path.c_str();
    int fd = open(name, flags, 0644);
    if (fd < 0)
        _exit(126);
    // The stream under its standard number is what the new program inherits; the first descriptor
    // is then of no more use.
    dup2(fd, target);
    close(fd);
}

}  // namespace

// Builds everything exec needs, forks, then polls the child until it ends or the time is up.
// `argv` must name the program first; it is looked up along PATH when it has no slash.
ProcessResult run_process(const std::vector<std::string> &argv, const ProcessOptions &options)
{
    // These pointers borrow the strings of `argv`, which outlives the call; exec wants a null
    // pointer at the end.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    // Made before the fork: runs go on in several threads at once, and the
    // child may only make calls that take no locks.
    std::vector<std::string> variables;
    // Our variables, less those the caller sets. The comparison includes the '=', so a given
    // "PATH=/x" replaces our PATH but not PATHEXT. Each given entry needs its '='.
    for (char **variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        bool replaced = false;
        for (const std::string &given : options.environment)
            replaced = replaced || entry.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) == 0;
        if (!replaced)
            variables.push_back(entry);
    }
    variables.insert(variables.end(), options.environment.begin(), options.environment.end());
    // Points into `variables`, which must not grow from here on, or the pointers would dangle.
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The new session also makes the child leader of a group numbered by its own pid, which
        // the kill below relies on.
        setsid();
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
            _exit(126);
        // After the chdir, so a relative stream path is taken from the child's directory.
        redirect(options.stdin_path, 0, O_RDONLY);
        redirect(options.stdout_path, 1, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(options.stderr_path, 2, O_WRONLY | O_CREAT | O_TRUNC);
        if (options.file_size_limit > 0) {
            // By default the signal would kill the child at the limit. Ignored, which exec
            // preserves, it lets the write fail with an error the program can handle.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit = {rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(125);
        }
        execvpe(args[0], args.data(), environment.data());
        // Reached only when exec fails. 127 means that, 126 a directory or stream that could not
        // be opened, 125 a limit that could not be set.
        _exit(127);
    }

    ProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int status = 0;
    for (;;) {
        // Asked before the clock is read, so a child that has already ended is not reported as
        // timed out.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            // The negative number reaches the whole group, including what the child started. The
            // wait after it collects the child, so no zombie stays behind.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    return result;
}

std::string make_temporary_directory(const std::string &stem)
{
    // An unset or empty TMPDIR falls back to /tmp.
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/" + stem + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence a writable copy with its own end zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return buffer.data();
}

// A file that cannot be opened reads as empty; callers that must tell the two apart ask
// file_exists first.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends up here as well, since writing to a failed stream leaves it failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// True for directories too; any error of stat counts as absent.
bool file_exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace dostest
