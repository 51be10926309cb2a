// The test machines: DOSBox 0.74 with a configuration of ours, DOSBox-X through its driver; each headless, waited for with a limit.
#include "harness/dosbox.h"

#include <filesystem>
#include <sstream>

#include "harness/process.h"

namespace dostest {

std::string quimp_com_directory()
{
    return QUIMP_COM_DIR;
}

std::string test_programs_directory()
{
    return DOS_TEST_PROGRAMS_DIR;
}

std::string dos_name(Dos dos)
{
    // The underscore matters: googletest takes only letters, digits and underscores in the name of
    // a parameterized test, so "dosbox-x" would be refused.
    return dos == Dos::dosbox ? "dosbox" : "dosbox_x";
}

namespace {

// Keeps a host path with blanks together as one argument of the mount commands.
std::string quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

// Builds the whole configuration as text. The [autoexec] section comes last because its lines run
// as commands in the order written: the drives have to be mounted before "c:" and RUN.BAT can use
// them. setup.cputype and setup.file_size_limit play no part here; the limit goes to the host
// process instead.
std::string configuration(const DosboxSetup &setup)
{
    std::ostringstream conf;
    conf << "[sdl]\nfullscreen=false\n"
         << "[dosbox]\nmachine=" << setup.machine << "\nmemsize=16\n"
         << "[cpu]\ncore=auto\ncycles=max\n"
         << "[mixer]\nnosound=true\n"
         << "[speaker]\npcspeaker=false\n"
         << "[autoexec]\n"
         << "mount c " << quoted(setup.drive_c) << "\n"
         << "mount d " << quoted(quimp_com_directory()) << "\n"
         << "mount e " << quoted(test_programs_directory()) << "\n";
    if (!setup.floppy.empty())
        conf << "imgmount a " << quoted(setup.floppy) << " -t floppy\n";
    // Commands of the batch file, not -c arguments: DOSBox 0.74 drops those
    // past the eleventh and then waits at its prompt.
    conf << "c:\ncall RUN.BAT\nexit\n";
    // "call" brings control back here after RUN.BAT, so that "exit" closes the emulator. Without
    // either, DOSBox would sit at its prompt until the time limit and the run would count as
    // unfinished.
    return conf.str();
}

DosboxResult run_dosbox_074(const DosboxSetup &setup, const std::string &work, int timeout_seconds)
{
    write_file(work + "/dosbox.conf", configuration(setup));
    ProcessOptions options;
    options.directory = work;
    options.stdout_path = work + "/dosbox.log";
    options.stderr_path = work + "/dosbox.err";
    // SDL's dummy drivers let the emulator run with no display or sound device. HOME points into
    // the work directory, so what is looked up or written under the home directory stays within
    // this run.
    options.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + work};
    options.timeout = std::chrono::seconds(timeout_seconds);
    options.file_size_limit = setup.file_size_limit;
    ProcessResult process = run_process({"dosbox", "-conf", work + "/dosbox.conf"}, options);

    DosboxResult result;
    // Speaks of the emulator alone: the exit status of a DOS program in the batch does not show
    // here and has to come from files the batch leaves on C:.
    result.finished = !process.timed_out && process.exit_status == 0;
    result.log = read_file(work + "/dosbox.log") + read_file(work + "/dosbox.err");
    return result;
}

// The driver keeps its own time limit; ours is a margin behind it, for an
// emulator that stops handing control back to it.
DosboxResult run_dosbox_x(const DosboxSetup &setup, const std::string &work, int timeout_seconds)
{
    std::vector<std::string> command = {NODE_PROGRAM, DOSBOX_X_DRIVER,
                                        "--c", setup.drive_c,
                                        "--mount", "d=" + quimp_com_directory(),
                                        "--mount", "e=" + test_programs_directory(),
                                        "--machine", setup.machine,
                                        "--timeout", std::to_string(timeout_seconds),
                                        "--report", work + "/report"};
    if (!setup.cputype.empty())
        command.insert(command.end(), {"--cputype", setup.cputype});
    if (!setup.floppy.empty())
        command.insert(command.end(), {"--floppy", setup.floppy});
    // The bare "--" ends the options, so this has to stay behind the optional switches added
    // above.
    command.insert(command.end(), {"--", "call RUN.BAT"});

    ProcessOptions options;
    options.directory = work;
    options.stdout_path = work + "/driver.log";
    options.stderr_path = work + "/driver.err";
    // Two string literals joined by the compiler, so the macro must expand to a literal and not to
    // an expression.
    options.environment = {"DOSBOX_X_HELPERS=" DOSBOX_X_HELPERS_DIR};
    // With the default of 60 seconds the driver gives up at 60 and is itself killed at 75, which
    // leaves it time to write its report.
    options.timeout = std::chrono::seconds(timeout_seconds + 15);
    ProcessResult process = run_process(command, options);

    DosboxResult result;
    result.finished = !process.timed_out && process.exit_status == 0;
    result.log = read_file(work + "/driver.log") + read_file(work + "/driver.err");
    if (process.timed_out)
        result.log += "\n(the driver itself did not end in time)";
    // The report lies in the work directory, which run_dosbox removes on return, so it is read
    // into the result here.
    result.status = read_status(work + "/report/STATUS.TXT");
    result.screen = file_exists(work + "/report/SCREEN.BIN") ? read_file(work + "/report/SCREEN.BIN") : "";
    return result;
}

}  // namespace

// Both emulators start the same RUN.BAT, written into the caller's C: directory, where it replaces
// an earlier one and stays after the run. Configuration, logs and report go to a separate work
// directory, so they don't turn up among the files a test looks at on C:.
DosboxResult run_dosbox(const DosboxSetup &setup, int timeout_seconds)
{
    std::string work = make_temporary_directory("quimp-dosbox");
    std::string batch;
    for (const std::string &line : setup.batch)
        batch += line + "\r\n";
    write_file(setup.drive_c + "/RUN.BAT", batch);
    DosboxResult result = setup.dos == Dos::dosbox ? run_dosbox_074(setup, work, timeout_seconds)
                                                   : run_dosbox_x(setup, work, timeout_seconds);
    std::filesystem::remove_all(work);
    return result;
}

// The tests exclude each other, so one line alone writes the file. For a status of 1 the first is
// false, the second holds and writes "1", and the third is false; a status of 5 writes "2+" only.
// The last line has no line end because run_dosbox adds one to each batch entry.
std::string batch_with_status(const std::string &command, const std::string &status_file)
{
    // "if errorlevel N" holds for a status of N or more.
    return command + "\r\nif errorlevel 2 echo 2+ > " + status_file +
           "\r\nif not errorlevel 2 if errorlevel 1 echo 1 > " + status_file +
           "\r\nif not errorlevel 1 echo 0 > " + status_file;
}

}  // namespace dostest

namespace dostest {

std::string read_status(const std::string &status_path)
{
    std::string status;
    // DOS's echo also writes the blank before ">" and a line end: "1 \r\n" becomes "1".
    for (char c : read_file(status_path))
        if (c != ' ' && c != '\r' && c != '\n')
            status += c;
    return status;
}

}  // namespace dostest
