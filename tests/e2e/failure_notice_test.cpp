// The failure notice of build/quimp in a terminal: the framed red window, the wait for the space bar, status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/notice_screen.h"
#include "harness/pty_session.h"

namespace {

namespace fs = std::filesystem;

// The least a picture must hold here: the case with one byte less, 16383, has to end in the
// reading error.
constexpr int PICTURE_BYTES = 16384;
// How long a key the notice must ignore gets to end the program, if it wrongly would.
constexpr int IGNORED_KEY_MS = 300;

const e2e::Rgb BRIGHT_WHITE{0xFF, 0xFF, 0xFF};
const e2e::Rgb RED{0xAA, 0x00, 0x00};

// A directory of its own for each run, removed afterwards.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quimp-notice-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's writable
        // buffer.
        dir = mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ignored;
        // The overload with an error code doesn't throw for a failed removal, which would be fatal
        // in a destructor.
        fs::remove_all(dir, ignored);
    }
    void write(const std::string &name, const std::vector<char> &bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the bytes are
        // written out before the program starts.
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
};

std::vector<char> zero_picture(int size = PICTURE_BYTES) { return std::vector<char>(size_t(size), 0); }

// The steps are split so that a test can put files into scratch before it calls start(). The
// session is declared last and so destroyed first, which means the directory is removed only after
// the session has gone.
struct QuimpRun {
    Scratch scratch;
    std::unique_ptr<e2e::PtySession> session;

    void start(bool full_disk = false) {
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        // The CGA colours exactly, so bright white on red can be told apart.
        options.env["COLORTERM"] = "truecolor";
        // The line that tells the failure stays off the screen.
        options.capture_stderr = true;
        // Applied last, so that it starts from the settings made above.
        if (full_disk) options = e2e::with_full_disk(options);
        session = std::make_unique<e2e::PtySession>(options);
    }
};

// Joins the 48 cells of columns 15 to 62, the notice's full width with its frame. Blanks are kept,
// so a message in the wrong column is noticed.
std::string shown(const e2e::VtermScreen &screen, int row) {
    std::string text;
    for (int column = 15; column <= 62; ++column) text += screen.cell(row, column).text;
    return text;
}

// Checks the whole screen against the notice, whose only varying line is row16. Rows 15 to 20 must
// match in text and in both colours, cell by cell; the other rows must be empty.
void expect_notice(const e2e::VtermScreen &screen, const std::string &row16) {
    std::vector<std::string> rows = notice_rows(row16);
    for (int row = 15; row <= 20; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(shown(screen, row), rows[size_t(row - 15)]);
        for (int column = 15; column <= 62; ++column) {
            e2e::Cell cell = screen.cell(row, column);
            EXPECT_EQ(cell.fg.rgb(), BRIGHT_WHITE) << "column " << column;
            EXPECT_EQ(cell.bg.rgb(), RED) << "column " << column;
        }
    }
    // Nothing else: the screen was cleared before the notice opened.
    for (int row = 0; row < screen.rows(); ++row) {
        if (row >= 15 && row <= 20) continue;
        EXPECT_EQ(screen.row_text(row), "") << "row " << row;
    }
    EXPECT_EQ(screen.cursor(), (e2e::Position{19, 55})) << screen.dump();
}

// Text and cursor are both needed: the words may arrive before the cursor reaches its place, and a
// check made in between would see a half-drawn notice.
bool notice_shown(const e2e::VtermScreen &screen) {
    return screen.contains("PRESS THE SPACE BAR TO CONTINUE") && screen.cursor().row == 19 &&
           screen.cursor().column == 55;
}

// Each case sets up one cause of failure, types a name and waits for the notice. It then presses
// keys that must change nothing, and last the space bar, which must end the run with status 1 and
// an empty screen.
TEST(FailureNoticeE2E, EachFailureShowsTheNoticeUntilTheSpaceBar) {
    struct Case {
        const char *what;
        std::string typed;
        std::string message;
        void (*prepare)(const Scratch &);
        bool full_disk;
    } cases[] = {
        {"the picture cannot be opened", "nothere.pic", "FATAL ERROR opening file NOTHERE.PIC",
         [](const Scratch &) {}, false},
        {"the picture is one byte short", "short.pic", "ERROR reading file SHORT.PIC",
         [](const Scratch &s) { s.write("short.pic", zero_picture(PICTURE_BYTES - 1)); }, false},
        {"the output cannot be created", "cat.pic", "ERROR opening output file CAT.QMG",
         [](const Scratch &s) {
             s.write("cat.pic", zero_picture());
             // A directory that already has the output's name keeps a file from being created
             // there, whatever the user's rights.
             fs::create_directory(s.dir / "cat.QMG");
         },
         false},
        {"the disk is full", "cat.pic", "ERROR writing to file CAT.QMG",
         [](const Scratch &s) { s.write("cat.pic", zero_picture()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuimpRun run;
        c.prepare(run.scratch);
        run.start(c.full_disk);
        e2e::PtySession &session = *run.session;
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send(c.typed + "\r");
        ASSERT_TRUE(session.wait_until(notice_shown)) << session.screen().dump();

        // Centres the message in 47 columns, rounding down. "ERROR reading file SHORT.PIC" has 28
        // characters, so (47 - 28) / 2 gives 9 blanks before it.
        int indent = (47 - int(c.message.size())) / 2;
        expect_notice(session.screen(), std::string(size_t(indent), ' ') + c.message);

        for (const char *key : {"x", e2e::KEY_ENTER, e2e::KEY_ESCAPE, e2e::KEY_F1}) {
            // Keys that send an escape sequence are named "ESC...", so a failure doesn't print raw
            // control bytes.
            SCOPED_TRACE(std::string("after key ") + (key[0] == '\x1b' ? "ESC..." : key));
            session.send(key);
            session.pump(IGNORED_KEY_MS);
            EXPECT_FALSE(session.exited());
            EXPECT_TRUE(notice_shown(session.screen())) << session.screen().dump();
        }
        // The loop looked only at the prompt text and the cursor; this compares every cell again
        // after the ignored keys.
        expect_notice(session.screen(), std::string(size_t(indent), ' ') + c.message);

        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), 1);
        EXPECT_EQ(session.screen().text(), "") << session.screen().dump();
    }
}

// At 45 characters the centring sum gives (47 - 45) / 2 = 1 blank, so blank and message fill 46
// columns and row 16 is expected empty. At 91 the first 46 characters scroll away and the last 45
// stay, which is what substr(46) keeps.
TEST(FailureNoticeE2E, LongMessageScrollsItsFirstRowAway) {
    // "FATAL ERROR opening file " is 25 characters; the names make messages of
    // 45 and 91 characters.
    const std::string short_name = "ABCDEFGHIJKLMNOP.PIC";
    const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    struct Case {
        const char *what;
        std::string typed;
        std::string row16;
    } cases[] = {
        {"45 characters: the first row held all of it", "abcdefghijklmnop.pic", ""},
        {"91 characters: what went past the first row stays",
         "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123",
         ("FATAL ERROR opening file " + long_name).substr(46)},
    };
    // Guards the arithmetic behind the cases: changing a name's length without reworking the
    // expected rows stops the test here.
    ASSERT_EQ(25 + short_name.size(), 45u);
    ASSERT_EQ(25 + long_name.size(), 91u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuimpRun run;
        run.start();
        e2e::PtySession &session = *run.session;
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send(c.typed + "\r");
        ASSERT_TRUE(session.wait_until(notice_shown)) << session.screen().dump();

        expect_notice(session.screen(), c.row16);

        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), 1);
    }
}

}  // namespace
