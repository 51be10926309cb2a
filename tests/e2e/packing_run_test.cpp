// The packing run of build/quimp in a terminal and piped: the screen, the .QMG bytes, the failures' status and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/success_screen.h"
#include "common/pictures.h"
#include "harness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs the program on pictures in fresh temporary directories, either in a pseudo-terminal or
// detached with piped input, and checks what it shows, its exit status and the files it leaves.
// Terminal tests wait for a text on the screen before sending the next key, so they do not depend
// on the program's speed. The failure and piped runs are tables of cases, each with a directory of
// its own. Successful runs share one check of the packed bytes.
constexpr std::size_t PICTURE_BYTES = 16384;
constexpr std::size_t NOTICE_BYTES = 26;
constexpr std::size_t TRAILER_BYTES = 200;

// A directory of its own for each run, removed afterwards.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quimp-pack-XXXXXX").string();
        // mkdtemp writes the final name into pattern, so the string must be writable.
        dir = mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void write(const std::string &name, const Bytes &bytes) const {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes read(const std::string &name) const {
        // A missing file reads as empty bytes, which then fails the caller's comparison instead of
        // throwing.
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto &entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
        return out;
    }
};

Bytes example_picture() { return second_worked_example(); }

// Repeats the pair, so 62 times gives 124 bytes.
Bytes runs(uint8_t control, uint8_t value, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), {control, value});
    return out;
}

// The example's packed file, apart from the 26 notice characters at offset 4.
void expect_example_file(const Bytes &file) {
    // The parts add up: 4 header bytes, 26 of notice, 4 at the start of banks, 124 + 2 and 124 + 2
    // of runs, and 200 of trailer make 486. The assertion leaves this function on a wrong size, so
    // the iterators below cannot run past the end; the calling test goes on.
    ASSERT_EQ(file.size(), 486u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0xE6, 0x01, 0x05, 0x01}));
    for (std::size_t i = 4; i < 4 + NOTICE_BYTES; ++i) EXPECT_TRUE(std::isprint(file[i])) << "at " << i;
    Bytes banks = {0x03, 0x01, 0x02, 0x03};
    for (const Bytes &part : {runs(0xFF, 0x00, 62), Bytes{0xFB, 0x00}, runs(0xFF, 0xAA, 62), Bytes{0xFE, 0xAA},
                              Bytes(TRAILER_BYTES, 0)})
        banks.insert(banks.end(), part.begin(), part.end());
    // Offset 30 is the first byte after the notice (4 + 26); the comparison covers everything from
    // there to the end.
    EXPECT_EQ(Bytes(file.begin() + 30, file.end()), banks);
}

e2e::PtyOptions options_in(const Scratch &scratch) {
    e2e::PtyOptions options;
    options.directory = scratch.dir.string();
    return options;
}

TEST(PackingRunE2E, SuccessShowsTheDialogueAndWritesThePackedFile) {
    Scratch scratch;
    scratch.write("cat.pic", example_picture());
    e2e::PtySession session(options_in(scratch));
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
    EXPECT_EQ(session.screen().cursor(), (e2e::Position{12, 0})) << "the name is typed below the prompt";
    session.send("cat.pic\r");
    // wait_exit also waits for the remaining output, so the screen compared below is the final
    // one.
    ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
    EXPECT_EQ(session.exit_code(), 0);

    const e2e::VtermScreen &screen = session.screen();
    const std::vector<std::string> expected = success_screen_rows("cat.pic");
    for (int row = 0; row < int(expected.size()); ++row)
        EXPECT_EQ(screen.row_text(row), expected[std::size_t(row)]) << "row " << row;
    EXPECT_LT(expected[3].size(), 80u) << "the title line stays within one row";
    EXPECT_EQ(screen.cursor(), (e2e::Position{21, 0})) << screen.dump();

    expect_example_file(scratch.read("cat.QMG"));
    // The whole set is compared, so a leftover temporary file fails the test as well.
    EXPECT_EQ(scratch.names(), (std::set<std::string>{"cat.pic", "cat.QMG"}));
}

// One failing run: prepare fills the directory before the start, message is what the screen must
// show, and left names the exact entries expected afterwards. The lambdas for prepare capture
// nothing, as a plain function pointer requires.
struct FailureCase {
    const char *what;
    std::string typed;
    void (*prepare)(const Scratch &);
    bool full_disk;
    std::string message;
    std::set<std::string> left;
};

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};

TEST(PackingRunE2E, EachFailureEndsWithStatusOneAndChangesNoFile) {
    // The short picture has 16383 bytes, one fewer than PICTURE_BYTES, to test the edge of the
    // length check.
    const FailureCase cases[] = {
        {"no such picture", "cat.pic", [](const Scratch &) {}, false, "FATAL ERROR opening file CAT.PIC", {}},
        {"a short picture", "cat.pic",
         [](const Scratch &s) { s.write("cat.pic", Bytes(PICTURE_BYTES - 1, 0)); }, false,
         "ERROR reading file CAT.PIC", {"cat.pic"}},
        {"an output that cannot be created", "cat.pic",
         [](const Scratch &s) {
             s.write("cat.pic", example_picture());
             // A directory already holding the output's name makes creating the file fail whatever
             // the user's permissions, even for root.
             fs::create_directory(s.dir / "cat.QMG");
         },
         false, "ERROR opening output file CAT.QMG", {"cat.pic", "cat.QMG"}},
        {"a full disk", "cat.pic",
         [](const Scratch &s) {
             s.write("cat.pic", example_picture());
             // An older output is put there so that the test can tell whether a failed write
             // damaged it.
             s.write("cat.QMG", OLD_OUTPUT);
         },
         true, "ERROR writing to file CAT.QMG", {"cat.pic", "cat.QMG"}},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // The files must be in place before the session starts the program.
        c.prepare(scratch);
        e2e::PtyOptions options = options_in(scratch);
        if (c.full_disk) options = e2e::with_full_disk(options);
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send(c.typed + "\r");
        ASSERT_TRUE(session.wait_for_text(c.message)) << session.screen().dump();
        // The program waits for a key after the message; without this space wait_exit would run
        // into its timeout.
        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), 1);
        EXPECT_EQ(scratch.names(), c.left) << "no file cut short, no temporary file";
        // The names alone would not reveal an overwritten or emptied file, so the contents are
        // compared too.
        if (c.full_disk) EXPECT_EQ(scratch.read("cat.QMG"), OLD_OUTPUT) << "the older file is kept";
    }
}

TEST(PackingRunE2E, PipedNameWithATerminalStillWaitsForTheSpaceBar) {
    Scratch scratch;
    e2e::PtyOptions options = options_in(scratch);
    // Only the name comes from the pipe; the space sent later goes through the terminal. No
    // picture is written, so the run must fail.
    options.stdin_text = "cat.pic\n";
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_for_text("FATAL ERROR opening file CAT.PIC")) << session.screen().dump();
    // Up to 200 ms of reading gives a program that wrongly skips the key a chance to end before
    // exited() is checked.
    session.pump(200);
    EXPECT_FALSE(session.exited());
    session.send(" ");
    ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
    EXPECT_EQ(session.exit_code(), 1);
}

// One run without a terminal: picture says whether cat.pic is written first, and status also
// selects the stream searched for in_output.
struct DetachedCase {
    const char *what;
    std::string input;
    bool picture;
    int status;
    std::string in_output;  // on standard output, or standard error for a failure
};

TEST(PackingRunE2E, PipedRunsWithoutATerminalNeverHang) {
    // The dog.pic case still has cat.pic in the directory, so it fails for the name asked for and
    // not for an empty folder.
    const DetachedCase cases[] = {
        {"a picture packs", "cat.pic\n", true, 0, "Done!!!"},
        {"a name without a line end", "cat.pic", true, 0, "Done!!!"},
        {"a carriage return is dropped", "cat.pic\r\n", true, 0, "Done!!!"},
        {"no such picture", "dog.pic\n", true, 1, "FATAL ERROR opening file DOG.PIC"},
        {"nothing on standard input", "", false, 1, "FATAL ERROR opening file"},
    };
    for (const DetachedCase &c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        if (c.picture) scratch.write("cat.pic", example_picture());
        e2e::PtyOptions options = options_in(scratch);
        // An empty input still sets the optional, so it counts as text with an immediate end of
        // file.
        options.stdin_text = c.input;
        e2e::DetachedResult result = e2e::run_detached(options);
        ASSERT_TRUE(result.started) << result.error;
        // run_detached kills a program that outlasts the timeout, so a hang shows up here as a
        // failure instead of blocking the tests.
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, c.status);
        const std::string &where = c.status == 0 ? result.stdout_text : result.stderr_text;
        EXPECT_NE(where.find(c.in_output), std::string::npos) << "stdout:\n"
                                                               << result.stdout_text << "\nstderr:\n"
                                                               << result.stderr_text;
        if (c.status == 0) {
            expect_example_file(scratch.read("cat.QMG"));
            // The line ends right after the prompt because a piped name is not echoed.
            EXPECT_NE(result.stdout_text.find("File name is: \n"), std::string::npos);
        } else {
            EXPECT_EQ(scratch.names().count("cat.QMG"), 0u);
        }
    }
}

}  // namespace
