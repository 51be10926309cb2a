// Child processes for the DOS tests: a program run with files for its standard streams, under a time limit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace dostest {

struct ProcessOptions {
    std::string directory;      // working directory; empty: ours
    std::string stdin_path;     // empty: /dev/null
    std::string stdout_path;    // empty: /dev/null
    std::string stderr_path;    // empty: /dev/null
    std::vector<std::string> environment;  // NAME=VALUE added to ours
    std::chrono::milliseconds timeout{30000};
    // The most bytes the child may put in one file, with SIGXFSZ ignored: a
    // full disk for whatever it writes. 0: no limit.
    long file_size_limit = 0;
};

struct ProcessResult {
    bool timed_out = false;
    int exit_status = -1;  // -1 when killed by a signal
};

// Runs `argv` in a session of its own, without a controlling terminal, and
// kills its whole process group when the time is up.
ProcessResult run_process(const std::vector<std::string> &argv, const ProcessOptions &options);

// A fresh directory under the system's temporary directory.
std::string make_temporary_directory(const std::string &stem);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

}  // namespace dostest
