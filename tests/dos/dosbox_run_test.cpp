// tools/dosbox-run --dosbox-x: QUIMP once on a copy of a folder; what it wrote comes back, the key feeder's files do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/pictures.h"
#include "harness/process.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

struct RunCase {
    const char *what;
    const char *machine;
    std::string typed;
    const char *shown;  // on the printed screens
    const char *status;
    bool packed;
};

class DosboxRun : public testing::TestWithParam<RunCase> {};

TEST_P(DosboxRun, RunsQuimpOnAFolder)
{
    const RunCase &row = GetParam();
    std::string dir = make_temporary_directory("quimp-dosbox-run");
    std::string folder = dir + "/pictures";
    fs::create_directories(folder);
    write_file(folder + "/CAT.PIC", random_bytes(PICTURE_READ_SIZE, 9));
    write_file(folder + "/KEYS.TXT", "the user's own");
    write_file(dir + "/name.txt", row.typed + "\n");

    ProcessOptions options;
    options.stdin_path = dir + "/name.txt";
    options.stdout_path = dir + "/out.txt";
    options.stderr_path = dir + "/err.txt";
    options.timeout = std::chrono::seconds(90);
    ProcessResult run = run_process({DOSBOX_RUN, "--dosbox-x", "--machine", row.machine, folder}, options);
    std::string out = read_file(dir + "/out.txt") + read_file(dir + "/err.txt");
    ASSERT_FALSE(run.timed_out) << out;
    EXPECT_EQ(run.exit_status, 0) << out;
    EXPECT_NE(out.find(row.shown), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("QUIMP's exit status: ") + row.status), std::string::npos) << out;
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
        return std::string(info.param.status[0] == '0' ? "packs" : "notice") + "_dosbox_x_" + info.param.machine;
    });

}  // namespace
}  // namespace dostest
