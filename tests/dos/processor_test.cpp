// QUIMP.COM on DOSBox-X's processors: before the 80386 it refuses with a message and status 1, having touched nothing; from the 80386 on it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/dosbox.h"
#include "harness/key_run.h"
#include "harness/pictures.h"
#include "harness/process.h"

namespace dostest {
namespace {

struct ProcessorCase {
    const char *cputype;
    bool runs;
};

// No 186 row: DOSBox-X's 186 keeps FLAGS bits 12 to 15 as an 80386 does
// (a real 80186 holds them set, as the 8086 does) and runs 80386 code.
const ProcessorCase processor_cases[] = {
    {"8086", false}, {"286", false}, {"386", true}, {"486", true}, {"pentium", true},
};

const char REFUSAL[] = "QUIMP needs an 80386 or later";

class Processors : public testing::TestWithParam<ProcessorCase> {};

TEST_P(Processors, RefusedBeforeThe80386)
{
    const ProcessorCase &row = GetParam();
    std::string dir = make_temporary_directory("quimp-dos-cpu");
    write_file(dir + "/CAT.PIC", random_bytes(PICTURE_READ_SIZE, 8));
    write_file(dir + "/NAME.TXT", "CAT.PIC\r\n");
    DosboxSetup setup;
    setup.dos = Dos::dosbox_x;
    setup.machine = "vgaonly";
    setup.cputype = row.cputype;
    setup.drive_c = dir;
    setup.batch = {"D:\\QUIMP.COM < NAME.TXT"};
    DosboxResult dosbox = run_dosbox(setup, 30);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    std::vector<ScreenCopy> screen = screen_copies(dosbox.screen);
    ASSERT_EQ(screen.size(), 1u) << dosbox.log;
    EXPECT_EQ(dosbox.status, row.runs ? "0" : "1");
    EXPECT_EQ(file_exists(dir + "/CAT.QMG"), row.runs);
    if (row.runs) {
        bool done = false;
        for (int r = 0; r < SCREEN_ROWS; ++r)
            done = done || screen[0].row_text(r).rfind("Done!!!", 0) == 0;
        EXPECT_TRUE(done) << screen[0];
    } else {
        // The message alone, on the screen as DOS's string output leaves it.
        EXPECT_EQ(screen[0].row_text(0), REFUSAL + std::string(80 - sizeof REFUSAL + 1, ' ')) << screen[0];
        EXPECT_EQ(screen[0].row, 1);
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(DosboxX, Processors, testing::ValuesIn(processor_cases),
                         [](const testing::TestParamInfo<ProcessorCase> &info) {
                             return std::string("dosbox_x_") + info.param.cputype;
                         });

// A program that waits for a key for ever: the driver ends the emulator at
// its time limit and says so.
TEST(DosboxXDriver, EndsAHangingRunAtItsTimeLimit_dosbox_x)
{
    std::string dir = make_temporary_directory("quimp-dos-hang");
    write_file(dir + "/NAME.TXT", "NOFILE.PIC\r\n");
    DosboxSetup setup;
    setup.dos = Dos::dosbox_x;
    setup.drive_c = dir;
    setup.batch = {"D:\\QUIMP.COM < NAME.TXT"};
    DosboxResult dosbox = run_dosbox(setup, 5);
    EXPECT_FALSE(dosbox.finished);
    EXPECT_NE(dosbox.log.find("timed out after 5 s"), std::string::npos) << dosbox.log;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dostest
