// The whole program against cp: build/quimp packing a picture in a pseudo-terminal, time and peak memory.
//
//   build/bench/process_bench [runs [program]]
//
// Each run starts the program in a fresh 80x25 pseudo-terminal
// (TERM=xterm-256color, COLORTERM=truecolor), types the picture's name and
// waits for the end; cp copies the same picture in the same kind of
// terminal. Medians of the wall times, and the largest peak resident size.
#include <pty.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int PICTURE_BYTES = 16391;
constexpr int DEFAULT_RUNS = 40;

struct Run {
    double seconds;      // wall time, start to end
    double cpu_seconds;  // user and system time of the process
    long peak_kib;
};

// Runs argv in a pseudo-terminal that starts in raw mode, so that what is
// typed at once reaches the program as typed (no wait for its prompt).
// Output is read and dropped.
Run run_in_pty(const std::vector<std::string> &args, const std::string &typed) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    auto start = std::chrono::steady_clock::now();
    termios modes{};
    cfmakeraw(&modes);
    pid_t pid = forkpty(&master, nullptr, &modes, &size);
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        char *env[] = {const_cast<char *>("TERM=xterm-256color"), const_cast<char *>("COLORTERM=truecolor"),
                       const_cast<char *>("LANG=C.UTF-8"), const_cast<char *>("PATH=/usr/bin:/bin"), nullptr};
        execve(argv[0], argv.data(), env);
        _exit(127);
    }
    ssize_t ignored = write(master, typed.data(), typed.size());
    (void)ignored;
    char buffer[4096];
    int status = 0;
    rusage usage{};
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(master, &ready);
        timeval wait = {0, 20000};
        if (select(master + 1, &ready, nullptr, nullptr, &wait) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid > 0) wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    close(master);
    double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {std::chrono::duration<double>(end - start).count(), cpu, usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : DEFAULT_RUNS;
    if (runs < 1) runs = DEFAULT_RUNS;
    std::string program = argc > 2 ? argv[2] : QUIMP_PROGRAM;
    if (program[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here)) program = std::string(here) + "/" + program;
    }
    char directory[] = "/tmp/quimp-process-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
    std::vector<char> picture(PICTURE_BYTES, 0x55);
    FILE *file = std::fopen("cat.pic", "wb");
    std::fwrite(picture.data(), 1, picture.size(), file);
    std::fclose(file);

    std::vector<double> quimp_times, cp_times, quimp_cpu, cp_cpu;
    long quimp_peak = 0, cp_peak = 0;
    for (int i = 0; i < runs; ++i) {
        Run quimp = run_in_pty({program}, "cat.pic\r");
        Run cp = run_in_pty({"/bin/cp", "cat.pic", "copy.pic"}, "");
        quimp_times.push_back(quimp.seconds);
        cp_times.push_back(cp.seconds);
        quimp_cpu.push_back(quimp.cpu_seconds);
        cp_cpu.push_back(cp.cpu_seconds);
        quimp_peak = std::max(quimp_peak, quimp.peak_kib);
        cp_peak = std::max(cp_peak, cp.peak_kib);
        std::remove("cat.QMG");
        std::remove("copy.pic");
    }
    std::remove("cat.pic");
    if (chdir("/") != 0) return 1;
    rmdir(directory);

    double quimp_time = median(quimp_times), cp_time = median(cp_times);
    double quimp_cpu_time = median(quimp_cpu), cp_cpu_time = median(cp_cpu);
    std::printf("%d runs each, 80x25 pseudo-terminal\n", runs);
    std::printf("%-8s %12s %12s %14s\n", "", "median wall", "median cpu", "peak resident");
    std::printf("%-8s %9.2f ms %9.2f ms %10ld KiB\n", "quimp", quimp_time * 1e3, quimp_cpu_time * 1e3, quimp_peak);
    std::printf("%-8s %9.2f ms %9.2f ms %10ld KiB\n", "cp", cp_time * 1e3, cp_cpu_time * 1e3, cp_peak);
    std::printf("quimp / cp: wall time %.2fx, cpu time %.2fx (target 1.2x); peak memory %.2fx (target 2x)\n",
                quimp_time / cp_time, quimp_cpu_time / cp_cpu_time, double(quimp_peak) / double(cp_peak));
    return 0;
}
