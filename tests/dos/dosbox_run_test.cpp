// tools/dosbox-run --dosbox-x: QUIMP once on a copy of a folder; what it wrote comes back, the key feeder's files do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/pictures.h"
#include "harness/process.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

// Tests the dosbox-run script from outside, as a child process whose output goes to files. The
// first suite lets it run QUIMP on a folder of pictures and checks both the printed text and which
// files the folder holds afterwards. The second suite checks exit status and messages for calls
// that end before an emulator starts. Each test works in its own temporary directory.
struct RunCase {
    const char *what;
    const char *machine;
    std::string typed;
    const char *shown;  // on the printed screens
    const char *status;
    bool packed;
};

class DosboxRun : public testing::TestWithParam<RunCase> {};

// tools/dosbox-run under `dir`, with no build folder beside it: it finds the programs only as it is told.
std::string tools_without_a_build(const std::string &dir)
{
    fs::path tools = fs::path(dir) / "checkout" / "tools";
    fs::create_directories(tools);
    fs::path script = fs::path(DOSBOX_RUN);
    fs::create_symlink(script, tools / "dosbox-run");
    // The helper folder is linked too, so that it stands beside the linked script as it does
    // beside the real one.
    fs::create_directory_symlink(script.parent_path() / "dosbox-x", tools / "dosbox-x");
    return (tools / "dosbox-run").string();
}

TEST_P(DosboxRun, RunsQuimpOnAFolder)
{
    const RunCase &row = GetParam();
    std::string dir = make_temporary_directory("quimp-dosbox-run");
    std::string folder = dir + "/pictures";
    fs::create_directories(folder);
    write_file(folder + "/CAT.PIC", random_bytes(PICTURE_READ_SIZE, 9));
    // The key feeder uses this same file name, so the user's file must survive the run unchanged.
    write_file(folder + "/KEYS.TXT", "the user's own");
    write_file(dir + "/name.txt", row.typed + "\n");

    ProcessOptions options;
    options.stdin_path = dir + "/name.txt";
    options.stdout_path = dir + "/out.txt";
    options.stderr_path = dir + "/err.txt";
    options.timeout = std::chrono::seconds(90);
    // The linked script has no build folder next to it, so this variable is what tells it where
    // the programs are.
    options.environment = {"QUIMP_BUILD_DIR=" QUIMP_BUILD_DIR};
    ProcessResult run =
        run_process({tools_without_a_build(dir), "--dosbox-x", "--machine", row.machine, folder}, options);
    // Both streams are joined so that the searches below hold whichever one a message went to.
    std::string out = read_file(dir + "/out.txt") + read_file(dir + "/err.txt");
    ASSERT_FALSE(run.timed_out) << out;
    // Expected in the notice case too, where QUIMP itself ends with 1: the script gives that
    // status as text, not as its own exit status.
    EXPECT_EQ(run.exit_status, 0) << out;
    EXPECT_NE(out.find(row.shown), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("QUIMP's exit status: ") + row.status), std::string::npos) << out;
    // In the notice case CAT.PIC is present but NOPE.PIC is typed, so no CAT.QMG may appear.
    EXPECT_EQ(file_exists(folder + "/CAT.QMG"), row.packed);
    EXPECT_EQ(read_file(folder + "/KEYS.TXT"), "the user's own");
    EXPECT_FALSE(file_exists(folder + "/RESULT.TXT"));
    EXPECT_FALSE(file_exists(folder + "/SCREENS.BIN"));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DosboxRun,
    testing::Values(RunCase{"packs", "mda", "CAT.PIC", "Done!!!", "0", true},
                    RunCase{"shows the notice", "cga", "NOPE.PIC", "FATAL ERROR opening file NOPE.PIC", "1", false}),
    [](const testing::TestParamInfo<RunCase> &info) {
        // Test names allow no spaces, so `what` cannot serve here; status "0" on mda gives
        // packs_dosbox_x_mda, and "1" on cga gives notice_dosbox_x_cga.
        return std::string(info.param.status[0] == '0' ? "packs" : "notice") + "_dosbox_x_" + info.param.machine;
    });

}  // namespace
}  // namespace dostest

namespace dostest {
namespace {

// The script's own answers, before any emulator starts.
struct ScriptCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int status;
    const char *out;  // what standard output holds (all of it when it ends the text)
    const char *err;  // what standard error holds
};

class DosboxRunScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(DosboxRunScript, Answers)
{
    const ScriptCase &row = GetParam();
    std::string dir = make_temporary_directory("quimp-dosbox-run-script");
    ProcessOptions options;
    options.stdout_path = dir + "/out.txt";
    options.stderr_path = dir + "/err.txt";
    // The argument "." then means this temporary directory, not wherever the tests were started.
    options.directory = dir;
    options.environment = row.environment;
    options.environment.push_back("QUIMP_BUILD_DIR=" QUIMP_BUILD_DIR);
    std::vector<std::string> argv = {DOSBOX_RUN};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    ProcessResult run = run_process(argv, options);
    std::string out = read_file(dir + "/out.txt"), err = read_file(dir + "/err.txt");
    EXPECT_EQ(run.exit_status, row.status) << out << err;
    EXPECT_NE(out.find(row.out), std::string::npos) << out;
    EXPECT_NE(err.find(row.err), std::string::npos) << err;
    // The usage is the script's comment, and nothing of its code.
    EXPECT_EQ((out + err).find("set -e"), std::string::npos) << out << err;
    fs::remove_all(dir);
}

// Shared by two cases: --help must print it on standard output with status 0, an unknown option on
// standard error with status 2.
const char USAGE_END[] = "QUIMP_COM names another QUIMP.COM.\n";

// The no_display case empties three display variables, so its result does not depend on whether
// the machine running the tests has a display.
INSTANTIATE_TEST_SUITE_P(
    Script, DosboxRunScript,
    testing::Values(
        ScriptCase{"help", {"--help"}, {}, 0, USAGE_END, ""},
        ScriptCase{"bad_option", {"--bogus"}, {}, 2, "", USAGE_END},
        ScriptCase{"no_display", {"."}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1, "",
                   "no display for DOSBox's window (DISPLAY is not set): --dosbox-x runs QUIMP without one"}),
    [](const testing::TestParamInfo<ScriptCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dostest
