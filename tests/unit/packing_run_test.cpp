// Tests of the packing run in-process on the emulated PC: the screen, the written file and the four failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/success_screen.h"
#include "common/pictures.h"
#include "pack/output_name.h"
#include "pack/picture_layout.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Drives quimp_main in-process on an emulated PC and checks what it leaves behind: exit status,
// screen, and the files in a throwaway directory. The fixture makes that directory current, and
// its run() resets the machine, queues the typed name and Enter, installs a key-wait hook and then
// starts the program. The hook is the one place that sees the failure notice, so it copies the
// screen into RunResult before it answers. Expected files come from calling pack_picture directly,
// so these tests cover the handling around the packing rather than the packed format. The
// MakeOutputName tests at the end need neither machine nor directory.
constexpr uint16_t SPACE_BAR = 0x3920;
// Both keystrokes hold the scan code in the high byte and the character in the low byte, as the PC
// BIOS delivers them: 0x1C with carriage return here, 0x39 with a blank above.
constexpr uint16_t ENTER = 0x1C0D;

// A file that cannot be opened gives an empty vector, so an output that was not written shows up
// as a mismatch instead of an exception.
Bytes read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content of an existing file. The parent directory must exist already, since a
// failed open is not reported here.
void write_file(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes example_picture() { return second_worked_example(); }

// The reference for every written file: the buffer has room for the largest result and is then cut
// to the length pack_picture returns.
Bytes packed(const Bytes &picture) {
    Bytes out(PACKED_FILE_MAX);
    out.resize(pack_picture(picture.data(), out.data()));
    return out;
}

std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < host::SCREEN_ROWS; ++r) {
        std::string text = host::row_text(r);
        // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased and becomes an empty string.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

// Rows come without their trailing blanks, so one blank is put back for a text that ends in one.
// Each row is searched alone; a text that continues on the next row is not found.
bool shows(const std::vector<std::string> &rows, const std::string &text) {
    for (const std::string &row : rows)
        if ((row + ' ').find(text) != std::string::npos) return true;
    return false;
}

// Names of the top level only: a subdirectory counts as one entry and its content is not looked
// at.
std::set<std::string> listing(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct RunResult {
    // Neither 0 nor 1, the two statuses the tests expect, so a result that was never filled in
    // cannot pass.
    int16_t status = -1;
    bool waited = false;                      // the run waited for the space bar
    std::vector<std::string> screen_at_wait;  // what the notice showed
    int unexpected_waits = 0;
};

// Each test runs in a fresh directory of its own, so names stay short.
class PackingRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quimp-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Kept before the change of directory so that TearDown can go back. The current directory
        // belongs to the whole process, and the tests use relative names throughout.
        home_ = fs::current_path();
        fs::current_path(dir_);
    }
    // Leaves the directory before removing it, and gives the owner full access again so that
    // remove_all can do its work whatever a test did to the permissions.
    void TearDown() override {
        fs::current_path(home_);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // Types `typed` and Enter, answers the failure notice with the space bar.
    RunResult run(const std::string &typed, const host::MachineConfig &config = {},
            const std::function<void()> &before = {}) {
        // The order matters: the reset comes first so that it cannot undo what `before` sets up,
        // and the keys are queued ahead of quimp_main because nobody can type while it runs on
        // this same thread.
        host::machine_reset(config);
        host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard);
        if (before) before();
        for (char c : typed) host::push_key(uint8_t(c));
        host::push_key(ENTER);
        RunResult result;
        host::MachineHooks hooks;
        // The hook writes to the local result by reference, so it may be called only while this
        // function is running.
        hooks.wait_key = [&result](uint16_t *keystroke) {
            if (result.waited) {
                // A second wait is a fault; Enter and space end any wait.
                *keystroke = result.unexpected_waits++ % 2 ? SPACE_BAR : ENTER;
                return true;
            }
            result.waited = true;
            // Taken before the space bar is handed over, because the program clears the notice
            // once it is answered and the text could not be read after the run.
            result.screen_at_wait = screen_rows();
            *keystroke = SPACE_BAR;
            return true;
        };
        host::machine_hooks(hooks);
        result.status = quimp_main();
        // Checked here so that every test gets it without asking.
        EXPECT_EQ(result.unexpected_waits, 0);
        return result;
    }

    fs::path dir_;
    fs::path home_;
};

TEST_F(PackingRun, SuccessLeavesTheBannerAndProgressOnTheScreen) {
    write_file("cat.pic", example_picture());
    RunResult r = run("cat.pic");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.waited);

    const std::vector<std::string> expected = success_screen_rows("cat.pic");
    std::vector<std::string> rows = screen_rows();
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
    // Read from the untrimmed row, since screen_rows() would drop the blanks: the 13 characters of
    // the prompt plus two blanks make 15.
    EXPECT_EQ(host::row_text(11).substr(0, 15), "File name is:  ") << "the prompt ends in a blank";
    EXPECT_EQ(host::cursor().row, 21);
    EXPECT_EQ(host::cursor().column, 0);

    Bytes file = read_file("cat.QMG");
    EXPECT_EQ(file, packed(example_picture()));
    ASSERT_EQ(file.size(), 486u);
    // The first two bytes are the file's length, low byte first: 0x01E6 is 486. The next two are
    // copied from the picture.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0xE6, 0x01, 0x05, 0x01}));
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"cat.pic", "cat.QMG"})) << "no temporary file stays";
}

struct NameCase {
    const char *what;
    std::string typed;
    std::string written;
};

TEST_F(PackingRun, OutputGoesBesideThePictureUnderItsName) {
    // The cases share one directory, which is not emptied between them. The long name has parts of
    // 200 and 154 characters, because a single Linux file name may not exceed 255.
    const NameCase cases[] = {
        {"extension replaced", "pics/cat.pic", "pics/cat.QMG"},
        {"no extension", "CAT", "CAT.QMG"},
        {"only the last dot counts", "CAT.V2.PIC", "CAT.V2.QMG"},
        {"a trailing dot", "CAT.", "CAT.QMG"},
        {"a dot in a directory only", "pics.v2/cat", "pics.v2/cat.QMG"},
        {"written as typed, not upper-cased", "pics/Kitten.pic", "pics/Kitten.QMG"},
        {"a picture named like the temporary file is kept", "cat.QM~", "cat.QMG"},
        {"a name longer than a DOS line", std::string(200, 'n') + "/" + std::string(150, 'p') + ".pic",
         std::string(200, 'n') + "/" + std::string(150, 'p') + ".QMG"},
        {"the output name replaces the picture itself", "same.QMG", "same.QMG"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path picture = c.typed;
        if (picture.has_parent_path()) fs::create_directories(picture.parent_path());
        write_file(picture, example_picture());
        RunResult r = run(c.typed);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(c.written), packed(example_picture()));
        // When both names are equal the picture has just been replaced by its packed form, so
        // there is nothing left to compare.
        if (c.typed != c.written) {
            EXPECT_EQ(read_file(picture), example_picture()) << "the picture is untouched";
        }
    }
}

TEST_F(PackingRun, OnlyTheFirst16384BytesAreRead) {
    Bytes longer = example_picture();
    // Gives a file of 21384 bytes. The 5000 extra ones are 0x77, and the result must equal that of
    // the picture without them.
    longer.resize(PICTURE_READ_SIZE + 5000, 0x77);
    write_file("long.pic", longer);
    EXPECT_EQ(run("long.pic").status, 0);
    EXPECT_EQ(read_file("long.QMG"), packed(example_picture()));
}

TEST_F(PackingRun, AnOlderFileOfTheOutputNameIsReplacedWhole) {
    write_file("cat.pic", Bytes(PICTURE_READ_SIZE, 0));
    // Far longer than the 482 bytes a blank picture packs to, so any leftover of the older file
    // would show in the size.
    write_file("cat.QMG", Bytes(30000, 0x41));
    EXPECT_EQ(run("cat.pic").status, 0);
    EXPECT_EQ(read_file("cat.QMG").size(), std::size_t(PACKED_FILE_MIN));
}

TEST_F(PackingRun, TheLargestPictureIsWrittenInFull) {
    Bytes picture(PICTURE_READ_SIZE, 0);
    // The pattern AA AA 55 packs badly: each three bytes become four, a run of two and a single
    // byte with a count byte before each. That makes both banks grow instead of shrink.
    for (int bank : {BANK0_OFFSET, BANK1_OFFSET})
        for (int i = 0; i < BANK_SIZE; ++i) picture[std::size_t(bank + i)] = (i % 3 == 2) ? 0x55 : 0xAA;
    write_file("fine.pic", picture);
    EXPECT_EQ(run("fine.pic").status, 0);
    Bytes file = read_file("fine.QMG");
    EXPECT_EQ(file, packed(picture));
    EXPECT_GT(file.size(), 16000u) << "larger than the original's buffer";
    EXPECT_EQ(packed_file_length(file.data()), file.size());
}

// Ignores SIGXFSZ and limits the size of files the process writes, for the run's length.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is set. By default SIGXFSZ ends the process; once
    // ignored, a write past the limit fails with an error the program can report.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved limits and lowers only the soft one. A lowered hard limit could
        // not be raised again by an ordinary user.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse, limit first, so that there is no moment with the small
    // limit and the default signal action together.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// One way to make a run fail. `prepare` runs in an emptied directory, and `left` must list every
// top-level name expected afterwards, including those `prepare` made.
struct FailureCase {
    const char *what;
    std::string typed;
    std::function<void()> prepare;  // makes the files
    rlim_t file_size_limit;         // 0: none
    std::string message;
    std::set<std::string> left;     // the directory afterwards
};

TEST_F(PackingRun, EachFailureShowsItsMessageAndEndsWithStatusOne) {
    const Bytes picture = example_picture();
    const Bytes old_output = text_bytes("an older packed file");
    auto picture_only = [&] { write_file("cat.pic", picture); };
    auto with_old_output = [&] {
        picture_only();
        write_file("cat.QMG", old_output);
    };
    // Notices show names in upper case while files are opened as typed. The two size limits pick
    // different moments: the 486-byte output fits in the stream's buffer, so a limit of 100 is
    // first met when the close flushes it, while 4196 lets one buffer of 4096 through and stops a
    // later write.
    const FailureCase cases[] = {
        {"no such picture", "cat.pic", [] {}, 0, "FATAL ERROR opening file CAT.PIC", {}},
        {"an empty line", "", [] {}, 0, "FATAL ERROR opening file  ", {}},
        {"a lower-case name is upper-cased", "pics/Cat.pic", [] { fs::create_directory("pics"); }, 0,
         "FATAL ERROR opening file PICS/CAT.PIC", {"pics"}},
        {"one byte short", "cat.pic",
         [&] { write_file("cat.pic", Bytes(picture.begin(), picture.end() - 1)); }, 0,
         "ERROR reading file CAT.PIC", {"cat.pic"}},
        {"an empty picture", "cat.pic", [] { write_file("cat.pic", {}); }, 0, "ERROR reading file CAT.PIC",
         {"cat.pic"}},
        {"a directory as the picture", "cat.pic", [] { fs::create_directory("cat.pic"); }, 0,
         "FATAL ERROR opening file CAT.PIC", {"cat.pic"}},
        {"a device as the picture", "/dev/zero", [] {}, 0, "FATAL ERROR opening file /DEV/ZERO", {}},
        {"a directory of the output's name", "cat.pic",
         [&] {
             // The picture must be good here, so that the run gets past reading and fails at the
             // output name.
             picture_only();
             fs::create_directory("cat.QMG");
         },
         0, "ERROR opening output file CAT.QMG", {"cat.pic", "cat.QMG"}},
        {"a full disk, seen when the file is closed", "cat.pic", with_old_output, 100,
         "ERROR writing to file CAT.QMG", {"cat.pic", "cat.QMG"}},
        {"a full disk, seen by the write itself", "cat.pic", with_old_output, 4096 + 100,
         "ERROR writing to file CAT.QMG", {"cat.pic", "cat.QMG"}},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case shares the fixture's directory, so the files of the previous one go first;
        // otherwise the listing below would include them.
        for (const auto &entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        c.prepare();
        // The write test needs a file larger than the stream's buffer.
        if (c.file_size_limit > 4096) {
            Bytes fine(PICTURE_READ_SIZE, 0);
            for (int i = 0; i < PICTURE_READ_SIZE; ++i) fine[std::size_t(i)] = (i % 3 == 2) ? 0x55 : 0xAA;
            write_file("cat.pic", fine);
        }
        RunResult r;
        if (c.file_size_limit != 0) {
            // Lives only for the run. The limit holds for the whole process, and the next case has
            // to write its own pictures, which are larger than 100 bytes.
            FileSizeLimit limit(c.file_size_limit);
            r = run(c.typed);
        } else {
            r = run(c.typed);
        }
        EXPECT_EQ(r.status, 1);
        // Without a wait screen_at_wait stays empty, and the check that the banner is gone would
        // pass for no reason. An ASSERT therefore ends the test, remaining cases included.
        ASSERT_TRUE(r.waited) << "the notice waits for the space bar";
        EXPECT_TRUE(shows(r.screen_at_wait, c.message)) << "the notice shows \"" << c.message << "\"";
        EXPECT_FALSE(shows(r.screen_at_wait, "QUIMP Ver. 2.0")) << "the screen was cleared first";
        EXPECT_EQ(screen_rows(), std::vector<std::string>(host::SCREEN_ROWS)) << "the screen ends blank";
        EXPECT_EQ(listing(dir_), c.left) << "nothing is left behind";
        // In one case cat.QMG is a directory and has no content to compare. In the disk cases the
        // older file must survive a write that failed halfway.
        if (c.left.count("cat.QMG") && fs::is_regular_file("cat.QMG")) {
            EXPECT_EQ(read_file("cat.QMG"), old_output) << "the older file is untouched";
        }
    }
}

// Root may write to read-only files: for the length of a run it acts as an
// ordinary user in a folder that user may enter.
class Unprivileged {
public:
    // Does nothing unless the process is root. mkdtemp makes the folder accessible to its owner
    // alone, so it is opened to others first, while there is still the right to do so.
    explicit Unprivileged(const fs::path &dir) {
        if (geteuid() != 0) return;
        fs::permissions(dir, fs::perms::all, fs::perm_options::add);
        dropped_ = seteuid(NOBODY) == 0;
    }
    ~Unprivileged() {
        // Going on under the wrong user would make later tests fail in confusing ways, so the
        // process stops instead.
        if (dropped_ && seteuid(0) != 0) std::abort();
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    static constexpr uid_t NOBODY = 65534;
    bool dropped_ = false;
};

TEST_F(PackingRun, AReadOnlyOutputIsNotReplaced) {
    write_file("cat.pic", example_picture());
    write_file("cat.QMG", text_bytes("kept"));
    // Only the file is read-only; the folder stays writable. Linux would allow a rename over
    // cat.QMG there, so the refusal has to come from the file's own permission.
    fs::permissions("cat.QMG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult r;
    {
        // The inner block ends the ordinary user's role before the checks and TearDown.
        Unprivileged as_user(dir_);
        r = run("cat.pic");
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(shows(r.screen_at_wait, "ERROR opening output file CAT.QMG"));
    EXPECT_EQ(read_file("cat.QMG"), text_bytes("kept"));
}

// No picture is created, so besides the status the empty listing shows that nothing was written
// under a shortened name.
TEST_F(PackingRun, ALineLongerThanTheConsoleHoldsFailsAtTheOpen) {
    RunResult r = run(std::string(std::size_t(CONSOLE_LINE_MAX) + 10, 'x') + ".pic");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.waited);
    EXPECT_TRUE(listing(dir_).empty());
}

TEST_F(PackingRun, TheLongestLinesAreWholeToTheEnd) {
    const std::size_t longest = std::size_t(CONSOLE_LINE_MAX);
    write_file("cat.pic", example_picture());
    // Linux takes a path of one byte less than the line holds.
    std::string workable = std::string(longest - 1 - 7, '/');
    workable.replace(0, 1, ".");
    workable += "cat.pic";
    RunResult r = run(workable);
    EXPECT_EQ(r.status, 0) << "the longest path Linux opens";
    EXPECT_EQ(read_file("cat.QMG"), packed(example_picture()));

    // Removed so that the last listing can prove that the second run wrote no output.
    fs::remove("cat.QMG");
    std::string too_long = "." + std::string(longest - 1 - 7, '/') + "cat.pic";
    ASSERT_EQ(too_long.size(), longest);
    r = run(too_long);
    EXPECT_EQ(r.status, 1) << "the longest line, a path Linux refuses";
    EXPECT_TRUE(shows(r.screen_at_wait, "///CAT.PIC")) << "the whole name, to its end";
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"cat.pic"}));
}

struct StartCase {
    const char *what;
    host::Adapter adapter;
    uint8_t start_mode;  // 0xFF: the adapter's own
    uint8_t start_attribute;
    uint8_t mode_after;
    uint8_t blank_attribute;
};

// Sets up the adapter, mode and attribute before the program starts, then checks what mode and
// colour it worked in.
TEST_F(PackingRun, ConsoleIsPreparedBeforeTheRun) {
    const StartCase cases[] = {
        {"colour text as it is", host::Adapter::vga, 0xFF, 0x07, 3, 0x07},
        {"the start attribute blanks the screen", host::Adapter::vga, 0xFF, 0x1E, 3, 0x1E},
        {"without its blink bit", host::Adapter::vga, 0xFF, 0x9E, 3, 0x1E},
        {"a graphics mode becomes colour text", host::Adapter::cga, 4, 0x07, 3, 0x07},
        {"monochrome text stays", host::Adapter::hgc, 0xFF, 0x70, 7, 0x70},
        {"colour text mode 2 stays", host::Adapter::cga, 2, 0x07, 2, 0x07},
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("cat.pic", example_picture());
        host::MachineConfig config;
        config.adapter = c.adapter;
        // Runs inside run(), after the machine reset and before quimp_main, so the program finds
        // this state at its start.
        RunResult r = run("cat.pic", config, [&] {
            if (c.start_mode != 0xFF) {
                // With the other registers zero, AH is 0, the BIOS video function that sets the
                // mode in AL.
                Regs regs = {};
                regs.h.al = c.start_mode;
                pc_interrupt(INT_VIDEO, &regs);
            }
            // The cell under the cursor, row 0 column 0.
            pc_poke(host::display_segment(), 1, c.start_attribute);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(host::video_mode(), c.mode_after);
        // The bottom right corner is a cell the program's text does not reach, so it still has the
        // attribute of the clearing. For a start of 0x9E that is 0x1E, with the top bit dropped.
        EXPECT_EQ(host::cell(24, 79) >> 8, c.blank_attribute);
        EXPECT_EQ(host::cell(3, 0) & 0xFF, 'Q');
    }
}

struct OutputNameCase {
    const char *what;
    const char *separators;
    const char *name;
    const char *output;
};

// Only a dot behind the last separator starts an extension. The separators decide the result: with
// "/" alone, pics.v2\cat is one name and is cut at its dot to pics.QMG.
TEST(MakeOutputName, LastComponentsExtensionIsReplaced) {
    const char *const dos = "\\/:";
    const char *const linux_path = "/";
    const OutputNameCase cases[] = {
        {"DOS path", dos, "c:\\pics\\cat.pic", "c:\\pics\\cat.QMG"},
        {"no dot", dos, "CAT", "CAT.QMG"},
        {"two dots", dos, "CAT.V2.PIC", "CAT.V2.QMG"},
        {"a trailing dot", dos, "CAT.", "CAT.QMG"},
        {"empty", dos, "", ".QMG"},
        {"a dot in a DOS directory", dos, "c:\\pics.v2\\cat", "c:\\pics.v2\\cat.QMG"},
        {"a dot before the drive colon", dos, "a.b:cat", "a.b:cat.QMG"},
        {"a forward slash on DOS", dos, "pics.v2/cat", "pics.v2/cat.QMG"},
        {"a dot in a Linux directory", linux_path, "./pics/cat", "./pics/cat.QMG"},
        {"a hidden file", linux_path, "pics/.cat", "pics/.QMG"},
        {"a backslash is part of a Linux name", linux_path, "pics.v2\\cat", "pics.QMG"},
        {"the DOS path on Linux", linux_path, "c:\\pics\\cat.pic", "c:\\pics\\cat.QMG"},
    };
    for (const OutputNameCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The name is changed in place, so the buffer needs room for the extension that a name
        // without a dot gains.
        char name[64];
        std::snprintf(name, sizeof name, "%s", c.name);
        make_output_name(name, c.separators);
        EXPECT_STREQ(name, c.output);
    }
}

TEST(MakeOutputName, HoldsForTheLongestNames) {
    struct LengthCase {
        const char *what;
        std::size_t length;
    };
    const LengthCase cases[] = {
        {"the longest DOS line", 255},
        {"the longest Linux line", std::size_t(CONSOLE_LINE_MAX)},
        {"a dot past what 16 bits count", 40000},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves exactly 4 characters for ".pic". For 255: 127 + 1 + 123 = 251, plus 4. For 40000
        // the dot is at 39996, beyond the 32767 a signed 16-bit index reaches.
        std::string stem = std::string(c.length / 2, 'd') + "/" + std::string(c.length - c.length / 2 - 5, 'n');
        std::vector<char> name(c.length + OUTPUT_EXTENSION_LENGTH + 1);
        std::snprintf(name.data(), name.size(), "%s.pic", stem.c_str());
        ASSERT_EQ(std::strlen(name.data()), c.length);
        make_output_name(name.data(), "/");
        EXPECT_EQ(std::string(name.data()), stem + ".QMG");
    }
}

}  // namespace
