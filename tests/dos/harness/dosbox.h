// The DOS machines of the tests: one headless run of a batch file on DOSBox 0.74 or on DOSBox-X, on a chosen machine type.
#pragma once

#include <string>
#include <vector>

namespace dostest {

// Where the programs under test lie; the test binary is told at build time.
std::string quimp_com_directory();  // QUIMP.COM
std::string test_programs_directory();  // KEYFEED.COM, PROBE.COM, LIBCHECK.COM

// Two independent BIOS and DOS implementations.
enum class Dos { dosbox, dosbox_x };
// "dosbox" or "dosbox_x": the last part of a test's name.
std::string dos_name(Dos dos);

struct DosboxSetup {
    Dos dos = Dos::dosbox;
    // DOSBox: hercules, cga, ega, vgaonly, svga_s3. DOSBox-X: mda, hercules,
    // cga, cga_mono, ega, vgaonly, svga_s3.
    std::string machine = "svga_s3";
    std::string cputype;  // DOSBox-X only (8086, 286, 386, ...); empty: its own
    // C: is this directory, the current drive; D: holds QUIMP.COM, E: the test programs.
    std::string drive_c;
    // A 360 KiB floppy image as A:, written back when DOS changed it; empty: none.
    std::string floppy;
    // Lines of C:\RUN.BAT, run by DOS's shell.
    std::vector<std::string> batch;
    // DOSBox 0.74 only: the most bytes it may put in one host file (the
    // floppy image included), SIGXFSZ ignored: a full folder drive. 0: none.
    long file_size_limit = 0;
};

struct DosboxResult {
    bool finished = false;  // the batch ran to its end within the time limit
    std::string log;        // the emulator's own output
    // DOSBox-X only: the exit status of the batch's last program, and the text
    // screen at its end as a KEYFEED screen copy of kind 'E'.
    std::string status;
    std::string screen;
};

// The run is headless and silent, and killed after `timeout_seconds`.
DosboxResult run_dosbox(const DosboxSetup &setup, int timeout_seconds = 60);

// A DOS batch line that runs `command` and writes its exit status to
// `status_file`: "0", "1", or "2+" for 2 and more.
std::string batch_with_status(const std::string &command, const std::string &status_file);
// What batch_with_status wrote, without blanks and line ends; empty when nothing was.
std::string read_status(const std::string &status_path);

}  // namespace dostest
