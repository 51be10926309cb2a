// Our DOS C library on both DOSBoxes' DOS: file streams, line input and output, the allocator (LIBCHECK.COM).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/dosbox.h"
#include "harness/floppy.h"
#include "harness/process.h"

namespace dostest {
namespace {

// The lines LIBCHECK reads, in its order: a plain line, an empty one, one
// with a carriage return inside, one of 300 characters, the line behind it,
// one with a zero byte inside, and a last line ended by the end-of-text
// character, with bytes behind that.
std::string check_lines()
{
    return "ABC\r\n\r\nA \rB\r\n" + std::string(300, 'L') + "\r\nNEXT\r\n" + std::string("Z\0Z\r\n", 5) +
           "LAST\x1AJUNK\r\n";
}

class CLibrary : public testing::TestWithParam<Dos> {};

TEST_P(CLibrary, BehavesOnDos)
{
    static const char *const checks[] = {
        "rb of a missing file fails",
        "an empty name fails",
        "modes other than rb, r+b and w+b fail",
        "bytes come back untranslated",
        "a read at the end is short, then empty",
        "a read counts whole items only",
        "w+b cuts an existing file to length 0",
        "a write of nothing leaves the file whole",
        "r+b writes over the start",
        "closing no stream fails",
        "rename does not replace a file",
        "rename moves a file",
        "remove deletes, then fails",
        "running out of streams fails cleanly",
        "a read-only file opens for reading",
        "a read-only file does not open for writing",
        "a read-only file is not cut",
        "a read-only file is not removed",
        "a device does not open as a picture",
        "a device is not written as the output",
        "an existing temporary name survives a replacement",
        "a read-only file is not replaced",
        "a file reads back whole",
        "a line without its carriage return and line feed",
        "an empty line",
        "carriage returns inside are dropped",
        "a long line keeps its start",
        "the rest of a long line is consumed",
        "a zero byte makes the line no name",
        "the end of text ends the last line",
        "the end of input gives an empty line",
        "blocks until memory runs out, none overlapping",
        "freed blocks merge",
        "a block larger than the segment fails",
    };
    std::string dir = make_temporary_directory("quimp-dos-libcheck");
    write_file(dir + "/LINES.TXT", check_lines());
    std::string floppy = dir + "/floppy.img";
    write_file(floppy, make_floppy({{"RO.BIN", "read-only", FAT_READ_ONLY}}));
    DosboxSetup setup;
    setup.dos = GetParam();
    setup.drive_c = dir;
    setup.floppy = floppy;
    setup.batch = {"E:\\LIBCHECK.COM < LINES.TXT > OUT.TXT"};
    DosboxResult dosbox = run_dosbox(setup);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    std::string out = read_file(dir + "/OUT.TXT");
    // A line feed inside a line goes out as carriage return and line feed too.
    EXPECT_EQ(out.substr(0, 18), "LIBCHECK\r\nchecks\r\n");
    for (const char *check : checks) {
        SCOPED_TRACE(check);
        EXPECT_NE(out.find(std::string("\r\nok ") + check + "\r\n"), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Dos, CLibrary, testing::Values(Dos::dosbox, Dos::dosbox_x),
                         [](const testing::TestParamInfo<Dos> &info) { return dos_name(info.param); });

}  // namespace
}  // namespace dostest
