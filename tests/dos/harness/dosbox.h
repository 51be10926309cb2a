// DOSBox as the test machine: one headless run of a batch file on a chosen machine type.
#pragma once

#include <string>
#include <vector>

namespace dostest {

// Where the programs under test lie; the test binary is told at build time.
std::string quimp_com_directory();  // QUIMP.COM
std::string test_programs_directory();  // KEYFEED.COM, PROBE.COM, LIBCHECK.COM

struct DosboxSetup {
    std::string machine = "svga_s3";  // hercules, cga, ega, vgaonly, svga_s3
    // C: is this directory, the current drive; D: holds QUIMP.COM, E: the test programs.
    std::string drive_c;
    // Commands after the mounts, before the batch (e.g. an imgmount).
    std::vector<std::string> setup_commands;
    // Lines of C:\RUN.BAT, run by DOS's shell.
    std::vector<std::string> batch;
};

struct DosboxResult {
    bool finished = false;  // DOSBox ended by itself before the time limit
    std::string log;        // DOSBox's own output
};

// The run is headless (SDL's dummy drivers), silent, with its own HOME, and
// killed after `timeout_seconds`.
DosboxResult run_dosbox(const DosboxSetup &setup, int timeout_seconds = 60);

// A DOS batch line that runs `command` and writes its exit status to
// `status_file`: "0", "1", or "2+" for 2 and more.
std::string batch_with_status(const std::string &command, const std::string &status_file);
// What batch_with_status wrote, without blanks and line ends; empty when nothing was.
std::string read_status(const std::string &status_path);

}  // namespace dostest
