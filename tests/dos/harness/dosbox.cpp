// DOSBox as the test machine: writes its configuration and batch file, runs it headless, waits with a limit.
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

namespace {

std::string quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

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
    for (const std::string &command : setup.setup_commands)
        conf << command << "\n";
    // Commands of the batch file, not -c arguments: DOSBox 0.74 drops those
    // past the eleventh and then waits at its prompt.
    conf << "c:\ncall RUN.BAT\nexit\n";
    return conf.str();
}

}  // namespace

DosboxResult run_dosbox(const DosboxSetup &setup, int timeout_seconds)
{
    std::string work = make_temporary_directory("quimp-dosbox");
    std::string batch;
    for (const std::string &line : setup.batch)
        batch += line + "\r\n";
    write_file(setup.drive_c + "/RUN.BAT", batch);
    write_file(work + "/dosbox.conf", configuration(setup));

    ProcessOptions options;
    options.directory = work;
    options.stdout_path = work + "/dosbox.log";
    options.stderr_path = work + "/dosbox.err";
    options.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + work};
    options.timeout = std::chrono::seconds(timeout_seconds);
    ProcessResult process = run_process({"dosbox", "-conf", work + "/dosbox.conf"}, options);

    DosboxResult result;
    result.finished = !process.timed_out && process.exit_status == 0;
    result.log = read_file(work + "/dosbox.log") + read_file(work + "/dosbox.err");
    std::filesystem::remove_all(work);
    return result;
}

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
    for (char c : read_file(status_path))
        if (c != ' ' && c != '\r' && c != '\n')
            status += c;
    return status;
}

}  // namespace dostest
