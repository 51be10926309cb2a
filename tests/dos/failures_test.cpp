// The four failures of QUIMP.COM on both DOSBoxes: status 1 after the space bar, nothing lost on disk, and the notice cell for cell as on the emulated PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness/dosbox.h"
#include "harness/floppy.h"
#include "harness/key_run.h"
#include "harness/machines.h"
#include "harness/pictures.h"
#include "harness/process.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

// The full floppy in A:: two pictures with packed files of their names
// already there, one of those read-only, and one cluster free, too little
// for PIC.PIC's packed file. (DOSBox 0.74's FAT driver takes a first write
// to an empty file on a disk with no cluster free as done, and puts the
// bytes where no file is: a full disk shows properly only when a file needs
// its second cluster.)
const std::string OLD_PACKED = "the packed file from before";
const std::string READ_ONLY_PACKED = "a read-only packed file";

std::string full_floppy()
{
    return make_floppy({{"PIC.PIC", random_bytes(PICTURE_READ_SIZE, 6), 0},
                        {"PIC.QMG", OLD_PACKED, 0},
                        {"RO.PIC", plain_picture(), 0},
                        {"RO.QMG", READ_ONLY_PACKED, FAT_READ_ONLY}},
                       1);
}

struct FailureCase {
    const char *what;
    std::string typed;  // relative to the case's own directory
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> directories;
    std::string message;  // the notice's first line; empty after a success
    // The typed name is on the full floppy; the emulated PC gets a file of
    // the typed name instead and a limit on file sizes for the full disk.
    bool on_floppy = false;
};

const FailureCase open_failure = {"the picture does not exist", "NOFILE.PIC", {}, {},
                                  "FATAL ERROR opening file NOFILE.PIC"};
const FailureCase empty_name = {"an empty name", "", {}, {}, "FATAL ERROR opening file "};
const FailureCase short_read = {"the picture is one byte short", "SHORT.PIC",
                                {{"SHORT.PIC", std::string(PICTURE_READ_SIZE - 1, '\x11')}}, {},
                                "ERROR reading file SHORT.PIC"};
const FailureCase output_directory = {"a directory has the output's name", "DIR.PIC",
                                      {{"DIR.PIC", plain_picture()}}, {"DIR.QMG"},
                                      "ERROR opening output file DIR.QMG"};
const FailureCase read_only_output = {"the output file is read-only", "A:\\RO.PIC", {}, {},
                                      "ERROR opening output file A:\\RO.QMG", true};
const FailureCase full_disk = {"the disk is full", "A:\\PIC.PIC", {}, {}, "ERROR writing to file A:\\PIC.QMG",
                               true};
// Device names with any extension, in any directory: refused when opened,
// never read (CON would wait for keys) nor written.
const FailureCase device_picture = {"a device as the picture", "NUL", {}, {}, "FATAL ERROR opening file NUL"};
const FailureCase device_with_extension = {"a device with an extension as the picture", "CON.PIC", {}, {},
                                           "FATAL ERROR opening file CON.PIC"};
const FailureCase long_message = {"a message longer than the window's row", "NOSUCH\\DIRECTORY\\NAMED\\CAT.PIC",
                                  {}, {}, "FATAL ERROR opening file NOSUCH\\DIRECTORY\\NAMED\\CAT.PIC"};
// Typed with a correction: DOS's line editing on DOS, the machine's on Linux.
const FailureCase success = {"a success, typed with a backspace", "GOOX\bD.PIC",
                             {{"GOOD.PIC", random_bytes(PICTURE_READ_SIZE, 5)}}, {}, ""};

// Keys other than the space bar first: the notice must stay.
const std::vector<uint16_t> notice_keys = {keystroke_of('x'), KEY_ENTER, KEY_ESCAPE, KEY_F1, KEY_SPACE};

std::string case_directory(std::size_t index)
{
    return "CASE" + std::to_string(index);
}

void lay_out(const FailureCase &row, const std::string &dir)
{
    fs::create_directories(dir);
    for (const auto &[name, bytes] : row.files)
        write_file(dir + "/" + name, bytes);
    for (const std::string &name : row.directories)
        fs::create_directories(dir + "/" + name);
    std::vector<uint16_t> keys = row.message.empty() ? std::vector<uint16_t>{} : notice_keys;
    write_file(dir + "/KEYS.TXT", keys_text(row.typed, keys));
}

// Every case under KEYFEED in one DOSBox, each in its own directory of C:.
DosboxResult run_cases_on_dosbox(const std::vector<FailureCase> &cases, Dos dos, const std::string &machine,
                                 const std::string &drive_c, const std::string &floppy)
{
    DosboxSetup setup;
    setup.dos = dos;
    setup.machine = machine;
    setup.drive_c = drive_c;
    write_file(floppy, full_floppy());
    setup.floppy = floppy;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        lay_out(cases[i], drive_c + "/" + case_directory(i));
        setup.batch.push_back("cd \\" + case_directory(i));
        setup.batch.push_back("E:\\KEYFEED.COM D:\\QUIMP.COM");
        setup.batch.push_back("cd \\");
    }
    return run_dosbox(setup);
}

// The same case on the emulated PC, in a directory of its own.
KeyRun run_case_emulated(const FailureCase &row, const std::string &adapter, const std::string &dir)
{
    lay_out(row, dir);
    std::vector<std::string> command = {EMULATED_RUN, adapter};
    if (row.on_floppy) {
        // On Linux the typed name is one file name, backslash and colon included.
        write_file(dir + "/" + row.typed, row.typed == "A:\\PIC.PIC" ? random_bytes(PICTURE_READ_SIZE, 6)
                                                                       : plain_picture());
        if (row.message.rfind("ERROR writing", 0) == 0)
            command.push_back("100");
    }
    ProcessOptions options;
    options.directory = dir;
    options.timeout = std::chrono::seconds(30);
    ProcessResult process = run_process(command, options);
    if (process.timed_out)
        return KeyRun{};
    return read_key_run(dir);
}

const FloppyFile *find_file(const std::vector<FloppyFile> &files, const std::string &name)
{
    for (const FloppyFile &file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

bool blank(const ScreenCopy &copy)
{
    for (uint16_t cell : copy.cells)
        if ((cell & 0xFF) != ' ')
            return false;
    return true;
}

class Failures : public testing::TestWithParam<Dos> {};

TEST_P(Failures, EachEndsWithStatusOneAfterTheSpaceBarAndLosesNothing)
{
    const std::vector<FailureCase> cases = {open_failure, empty_name, short_read, output_directory,
                                            read_only_output, full_disk, device_picture, device_with_extension};
    std::string dir = make_temporary_directory("quimp-dos-failures");
    std::string floppy = dir + "/floppy.img";
    std::string drive_c = dir + "/c";
    DosboxResult dosbox = run_cases_on_dosbox(cases, GetParam(), "svga_s3", drive_c, floppy);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FailureCase &row = cases[i];
        SCOPED_TRACE(row.what);
        std::string case_dir = drive_c + "/" + case_directory(i);
        KeyRun run = read_key_run(case_dir);
        ASSERT_TRUE(run.present);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.waits, static_cast<int>(notice_keys.size()));
        EXPECT_EQ(run.keys_left, 0);
        EXPECT_EQ(run.ran_out, 0);
        ASSERT_EQ(run.copies.size(), notice_keys.size() + 1);
        for (std::size_t k = 0; k < notice_keys.size(); ++k)
            EXPECT_NE(run.copies[k].row_text(16).find(row.message), std::string::npos) << run.copies[k];
        EXPECT_TRUE(blank(run.copies.back())) << run.copies.back();

        // Nothing was made beside the case's own files.
        std::size_t entries = 0;
        for (const fs::directory_entry &entry : fs::directory_iterator(case_dir)) {
            std::string name = entry.path().filename();
            entries += name != "KEYS.TXT" && name != "RESULT.TXT" && name != "SCREENS.BIN";
        }
        EXPECT_EQ(entries, row.files.size() + row.directories.size());
    }

    // The full disk keeps its old packed file, the read-only one is
    // untouched, and no temporary file is left.
    std::vector<FloppyFile> files = read_floppy(read_file(floppy));
    const FloppyFile *old_packed = find_file(files, "PIC.QMG");
    const FloppyFile *read_only = find_file(files, "RO.QMG");
    ASSERT_NE(old_packed, nullptr);
    ASSERT_NE(read_only, nullptr);
    EXPECT_EQ(old_packed->data, OLD_PACKED);
    EXPECT_EQ(read_only->data, READ_ONLY_PACKED);
    EXPECT_EQ(files.size(), 5u);
    for (const FloppyFile &file : files)
        EXPECT_TRUE(file.name.find(".QM") == std::string::npos || file.name == "PIC.QMG" || file.name == "RO.QMG")
            << file.name;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Dos, Failures, testing::Values(Dos::dosbox, Dos::dosbox_x),
                         [](const testing::TestParamInfo<Dos> &info) { return dos_name(info.param); });

// A folder drive on a host file system that runs out of room (DOSBox 0.74
// under a limit on the size of the files it writes). A packed file that fits
// the C library's buffer of DOSBox is taken whole by DOS's write and only comes
// short when DOSBox flushes it; a larger one comes short in the write itself.
struct FullFolderCase {
    const char *what;
    std::string picture;
    long room;
    // KEYFEED's screen copies (8 KB) fit in the room: the notice can be read.
    bool screens_fit;
};

TEST(FullFolderDrive, EndsInAWriteErrorAndKeepsTheOldPackedFile)
{
    const FullFolderCase cases[] = {
        {"short only on disk", plain_picture(), 300, false},
        {"short in the write", random_bytes(PICTURE_READ_SIZE, 6), 9000, true},
    };
    for (const FullFolderCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temporary_directory("quimp-dos-full-folder");
        write_file(dir + "/PIC.PIC", c.picture);
        write_file(dir + "/PIC.QMG", OLD_PACKED);
        write_file(dir + "/KEYS.TXT", keys_text("PIC.PIC", {KEY_SPACE}));
        DosboxSetup setup;
        setup.drive_c = dir;
        setup.batch = {"E:\\KEYFEED.COM D:\\QUIMP.COM"};
        setup.file_size_limit = c.room;
        DosboxResult dosbox = run_dosbox(setup);
        ASSERT_TRUE(dosbox.finished) << dosbox.log;

        KeyRun run = read_key_run(dir);
        ASSERT_TRUE(run.present);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.waits, 1) << "the notice waited for the space bar";
        if (c.screens_fit) {
            ASSERT_FALSE(run.copies.empty());
            EXPECT_NE(run.copies.front().row_text(16).find("ERROR writing to file PIC.QMG"), std::string::npos)
                << run.copies.front();
        }
        EXPECT_EQ(read_file(dir + "/PIC.QMG"), OLD_PACKED);
        for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename();
            EXPECT_TRUE(name.find(".QM") == std::string::npos || name == "PIC.QMG") << "left behind: " << name;
        }
        fs::remove_all(dir);
    }
}

class NoticeScreens : public testing::TestWithParam<Machine> {};

// The emulated adapter answers the probe as the machine does; the screen
// memory of each wait holds the same cells, attributes as written (on the
// monochrome machines as the card is handed them).
TEST_P(NoticeScreens, ScreenMemoryEqualsTheEmulatedPcs)
{
    const Machine &machine = GetParam();
    const std::vector<FailureCase> cases = {open_failure, short_read, output_directory, full_disk, long_message,
                                            success};
    std::string dir = make_temporary_directory("quimp-dos-screens");
    DosboxResult dosbox = run_cases_on_dosbox(cases, machine.dos, machine.name, dir + "/c", dir + "/floppy.img");
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FailureCase &row = cases[i];
        SCOPED_TRACE(row.what);
        KeyRun dos = read_key_run(dir + "/c/" + case_directory(i));
        KeyRun emulated = run_case_emulated(row, emulated_adapter_name(machine.emulated),
                                            dir + "/emulated/" + case_directory(i));
        ASSERT_TRUE(dos.present);
        ASSERT_TRUE(emulated.present);
        EXPECT_EQ(dos.exit_status, row.message.empty() ? 0 : 1);
        EXPECT_EQ(dos.exit_status, emulated.exit_status);
        EXPECT_EQ(dos.waits, emulated.waits);
        EXPECT_EQ(dos.keys_left, emulated.keys_left);
        ASSERT_EQ(dos.copies.size(), emulated.copies.size());
        for (std::size_t k = 0; k < dos.copies.size(); ++k) {
            SCOPED_TRACE("screen copy " + std::to_string(k));
            EXPECT_EQ(dos.copies[k], emulated.copies[k])
                << "DOS / emulated:\n" << cell_differences(dos.copies[k], emulated.copies[k]);
        }
        // A message too long for the window's row wraps, and the interior
        // scrolls its first 46 characters away.
        constexpr std::size_t ROW_WIDTH = 46;
        std::string on_row_16 = row.message.size() < ROW_WIDTH - 1 ? row.message : row.message.substr(ROW_WIDTH);
        if (!row.message.empty())
            EXPECT_NE(dos.copies.front().row_text(16).find(on_row_16), std::string::npos) << dos.copies.front();
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Machines, NoticeScreens, testing::ValuesIn(machines()),
                         [](const testing::TestParamInfo<Machine> &info) { return machine_name(info.param); });

}  // namespace
}  // namespace dostest
