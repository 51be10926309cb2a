// QUIMP.COM on both DOSBoxes writes the same .QMG bytes and the same lines as the Linux program, for pictures made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/pictures.h"
#include "harness/dosbox.h"
#include "harness/pictures.h"
#include "harness/process.h"

namespace dostest {
namespace {

// One row drives both programs. The DOS run gets dos_name as redirected input, the Linux run gets
// linux_name, and both results are then looked up at the same output path, each under its own
// directory.
struct PictureCase {
    const char *what;
    std::string picture;
    // The typed name and the output's path, relative to C:\ on DOS and to
    // the run's directory on Linux.
    std::string dos_name;
    // Also the host path where the DOS run's picture is stored, so it uses forward slashes and the
    // upper case of the DOS file name even where dos_name is typed otherwise.
    std::string linux_name;
    std::string output;
    std::size_t size = 0;  // the output's size where the row is about it; 0: any
};

uint8_t zero(std::size_t)
{
    return 0;
}

// Finds the run that holds byte i by walking all runs from the start, so the result depends on i
// alone. Byte 0 gives 1, bytes 1 and 2 give 2, bytes 3 to 5 give 3.
uint8_t run_lengths(std::size_t i)
{
    // Runs of 1, 2, ..., 300 bytes, each a value other than its neighbours'.
    std::size_t length = 1, start = 0, value = 1;
    while (start + length <= i) {
        start += length;
        // After a run of 300 the length goes back to 1, and after the value 250 the value goes
        // back to 1. The value changes at every step, so two neighbouring runs can't merge into a
        // longer one.
        length = length % 300 + 1;
        value = value % 250 + 1;
    }
    return static_cast<uint8_t>(value);
}

uint8_t literals(std::size_t i)
{
    // Neighbours differ by 7, or by 8 where i reaches a multiple of 256, so no byte repeats the
    // one before it. Without the i / 256 term the pattern would repeat every 256 bytes, because 7
    // * 256 is 0 in a byte.
    return static_cast<uint8_t>(i * 7 + i / 256);
}

// 11h, then AAh AAh 55h again and again, then AAh: a bank's largest block.
uint8_t largest(std::size_t i)
{
    if (i == 0)
        return 0x11;
    if (i == BANK_SIZE - 1)
        return 0xAA;
    // Bytes 1 and 2 give remainders 0 and 1 and so AAh; byte 3 gives (3 - 1) % 3 = 2 and so the
    // first 55h.
    return (i - 1) % 3 == 2 ? 0x55 : 0xAA;
}

std::string worked_example_2()
{
    std::vector<uint8_t> picture = second_worked_example();
    // Built from a range and not from a C string, so zero bytes in the picture don't cut it short.
    return std::string(picture.begin(), picture.end());
}

// All rows share one directory on each side, so no two may use the same picture or output name.
// The fixed sizes follow one sum: 30 + 200, plus 126 for a bank at its smallest or 10667 at its
// largest. All zero gives 30 + 2 * 126 + 200 = 482, and the mixed row gives 11023.
std::vector<PictureCase> picture_cases()
{
    std::string random_small = random_bytes(PICTURE_READ_SIZE, 7, 3);
    return {
        {"all zero: the smallest file", plain_picture(), "ZERO.PIC", "ZERO.PIC", "ZERO.QMG", 482},
        {"worked example with a literal and tail bytes", worked_example_2(), "EXAMPLE.PIC", "EXAMPLE.PIC",
         "EXAMPLE.QMG"},
        {"runs of every length to 300", picture_of_banks(run_lengths, run_lengths), "RUNS.PIC", "RUNS.PIC",
         "RUNS.QMG"},
        {"literals only", picture_of_banks(literals, literals), "LITERALS.PIC", "LITERALS.PIC", "LITERALS.QMG"},
        {"both banks at their largest", picture_of_banks(largest, largest), "LARGEST.PIC", "LARGEST.PIC",
         "LARGEST.QMG", 30 + 2 * 10667 + 200},
        {"one bank largest, one smallest", picture_of_banks(largest, zero), "HALF.PIC", "HALF.PIC", "HALF.QMG",
         30 + 10667 + 126 + 200},
        {"random bytes", random_bytes(PICTURE_READ_SIZE, 1), "RANDOM.PIC", "RANDOM.PIC", "RANDOM.QMG"},
        {"random bytes of three values", random_small, "RANDOM3.PIC", "RANDOM3.PIC", "RANDOM3.QMG"},
        {"longer than what is read", random_bytes(20000, 2), "LONGER.PIC", "LONGER.PIC", "LONGER.QMG"},
        {"typed in lower case", random_bytes(PICTURE_READ_SIZE, 3), "lower.pic", "LOWER.PIC", "LOWER.QMG"},
        {"a dot in the directory's name only", random_bytes(PICTURE_READ_SIZE, 4), "PICS.V2\\CAT", "PICS.V2/CAT",
         "PICS.V2/CAT.QMG"},
    };
}

// Drops a carriage return only where a line feed follows. A lone one, or one at the very end,
// stays and makes the comparison with the Linux lines fail.
std::string without_carriage_returns(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

class PackedFiles : public testing::TestWithParam<Dos> {};

TEST_P(PackedFiles, QuimpComWritesWhatTheLinuxProgramWrites)
{
    std::vector<PictureCase> cases = picture_cases();
    std::string dos_dir = make_temporary_directory("quimp-dos-packed");
    std::string linux_dir = make_temporary_directory("quimp-linux-packed");

    DosboxSetup setup;
    setup.dos = GetParam();
    setup.drive_c = dos_dir;
    // Lays out the files of every row before the emulator starts, since a single DOS session runs
    // the whole batch.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PictureCase &row = cases[i];
        std::string input = dos_dir + "/" + row.linux_name;
        // Needed for the row with a directory in its name; for the others the parent is already
        // there.
        std::filesystem::create_directories(std::filesystem::path(input).parent_path());
        write_file(input, row.picture);
        std::string stem = "RUN" + std::to_string(i);
        write_file(dos_dir + "/" + stem + ".TXT", row.dos_name + "\r\n");
        setup.batch.push_back(batch_with_status("D:\\QUIMP.COM < " + stem + ".TXT > " + stem + ".OUT", stem + ".ST"));

        std::string linux_input = linux_dir + "/" + row.linux_name;
        std::filesystem::create_directories(std::filesystem::path(linux_input).parent_path());
        write_file(linux_input, row.picture);
    }
    DosboxResult dosbox = run_dosbox(setup);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PictureCase &row = cases[i];
        SCOPED_TRACE(row.what);
        std::string stem = dos_dir + "/RUN" + std::to_string(i);

        std::string name_file = linux_dir + "/name.txt";
        write_file(name_file, row.linux_name + "\n");
        ProcessOptions options;
        options.directory = linux_dir;
        options.stdin_path = name_file;
        options.stdout_path = linux_dir + "/out.txt";
        ProcessResult linux_run = run_process({QUIMP_PROGRAM}, options);
        ASSERT_FALSE(linux_run.timed_out);
        EXPECT_EQ(linux_run.exit_status, 0);

        EXPECT_EQ(read_status(stem + ".ST"), "0");
        std::string dos_output = read_file(dos_dir + "/" + row.output);
        std::string linux_output = read_file(linux_dir + "/" + row.output);
        // Two empty strings would compare equal below, so an empty Linux output has to stop the
        // test here.
        ASSERT_FALSE(linux_output.empty());
        if (row.size != 0)
            EXPECT_EQ(dos_output.size(), row.size);
        EXPECT_EQ(dos_output.size(), linux_output.size());
        // Compared as a bool, so a mismatch prints the short message and not thousands of binary
        // bytes.
        EXPECT_TRUE(dos_output == linux_output) << "the .QMG files differ";
        // The lines are the same; on DOS each ends in a carriage return and a line feed.
        std::string dos_lines = read_file(stem + ".OUT");
        EXPECT_EQ(without_carriage_returns(dos_lines), read_file(linux_dir + "/out.txt"));
        // In CR LF text a blank line is CR LF CR LF, so two line feeds side by side mean that the
        // second lacks its carriage return. The comparison above would let that pass.
        EXPECT_EQ(dos_lines.find("\n\n"), std::string::npos) << "a bare line feed on DOS";
    }
    std::filesystem::remove_all(dos_dir);
    std::filesystem::remove_all(linux_dir);
}

INSTANTIATE_TEST_SUITE_P(Dos, PackedFiles, testing::Values(Dos::dosbox, Dos::dosbox_x),
                         [](const testing::TestParamInfo<Dos> &info) { return dos_name(info.param); });

}  // namespace
}  // namespace dostest
