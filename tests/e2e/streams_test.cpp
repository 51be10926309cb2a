// What build/quimp takes from and gives to each stream and the terminal, and the line after a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/pictures.h"
#include "common/scratch_dir.h"
#include "harness/pty_session.h"
#include "pack/picture_layout.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The size of a full picture. The row with a short picture writes one byte less, and its expected
// message names both numbers, 16383 and 16384, as text: change them together.
constexpr std::size_t PICTURE_BYTES = 16384;

// The dialogue as the program writes it to standard output, up to the prompt.
const std::string BANNER =
    "\n\n\nQUIMP Ver. 2.0  " OWNERSHIP_NOTICE "\n"
    "\nThis is a program to compress a .PIC picture file generated\n"
    "by Mouse System's PC Paint program.  The resulting .QMG quimped\n"
    "picture file can then be used by the Tikkatap Ver. 4.0.\n\n"
    "Please enter the full path and name of the file to quimp.\n"
    "\nFile name is: \n";
// Built from BANNER when the test program starts. Strings at namespace scope in one file are
// initialised in the order they are defined, so this has to stay below BANNER.
const std::string PACKED = BANNER +
                           "\n\nReading .PIC file ....\nQuimping file....\nWriting .QMG file....\nDone!!!\n\n\n";
// The name keeps the case it was given in, while the notice on the screen shows the same name as
// CAT.PIC.
const std::string NO_PICTURE = "quimp: cannot open 'Cat.pic': No such file or directory\n";

// Each row picks where the name comes from, where standard output goes and whether the picture
// exists, then checks every stream for its own part and the terminal for text that should not have
// reached it.
TEST(StreamsE2E, EachStreamCarriesItsPart) {
    struct Row {
        const char *what;
        bool terminal;      // false: no controlling terminal at all
        bool name_piped;    // the name on standard input, else typed on the terminal
        bool stdout_piped;  // standard output into a pipe, else the terminal
        bool picture;       // Cat.pic is there: the run packs it
        std::string stdout_text;                // when piped
        std::vector<std::string> on_screen;     // at the end, or while the notice waits
        std::vector<std::string> not_on_screen;
        // Without a terminal the screen's text comes first on standard error, so there just the
        // end is compared. With a terminal the whole of it has to match.
        std::string stderr_text;                // the end of it
    };
    const Row rows[] = {
        {"all on the terminal", true, false, false, true, "", {"QUIMP Ver. 2.0", "Cat.pic", "Done!!!"}, {}, ""},
        {"output piped: the dialogue to it, the typed name on the terminal", true, false, true, true, PACKED,
         {"Cat.pic"}, {"QUIMP", "Done!!!"}, ""},
        {"the name piped: read, not shown", true, true, false, true, "", {"QUIMP Ver. 2.0", "Done!!!"},
         {"Cat.pic"}, ""},
        {"both piped: the terminal shows nothing", true, true, true, true, PACKED, {}, {"QUIMP", "Cat"}, ""},
        {"both piped, a failure: the notice on the terminal, the line on standard error", true, true, true,
         false, BANNER, {"FATAL ERROR opening file CAT.PIC"}, {"QUIMP"}, NO_PICTURE},
        {"output piped, a failure", true, false, true, false, BANNER, {"FATAL ERROR opening file CAT.PIC"},
         {"QUIMP"}, NO_PICTURE},
        {"no terminal", false, true, true, true, PACKED, {}, {}, ""},
        {"no terminal, a failure: the screen's text, then the line", false, true, true, false, BANNER, {}, {},
         "PRESS THE SPACE BAR TO CONTINUE       │\n"
         "               ╘══════════════════════════════════════════════╛\n" +
             NO_PICTURE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch;
        if (row.picture) scratch.write("Cat.pic", second_worked_example());
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        if (row.name_piped) options.stdin_text = "Cat.pic\n";
        options.capture_stdout = row.stdout_piped;
        options.capture_stderr = true;
        // The missing picture is the one failure these rows cause, so it alone decides the status,
        // whether a notice is awaited and whether an output file is expected.
        int status = row.picture ? 0 : 1;
        // With no terminal nothing can be typed: such a row has to pipe the name, and the run has
        // to end without the space bar even when it fails.
        if (!row.terminal) {
            e2e::DetachedResult result = e2e::run_detached(options);
            ASSERT_TRUE(result.started) << result.error;
            EXPECT_EQ(result.exit_code, status);
            EXPECT_EQ(result.stdout_text, row.stdout_text);
            // Guards the subtraction below: with an output shorter than the expected ending the
            // unsigned difference would wrap and substr would throw instead of reporting a failed
            // check.
            ASSERT_GE(result.stderr_text.size(), row.stderr_text.size()) << result.stderr_text;
            EXPECT_EQ(result.stderr_text.substr(result.stderr_text.size() - row.stderr_text.size()),
                      row.stderr_text);
            EXPECT_EQ(scratch.exists("Cat.QMG"), row.picture);
            continue;
        }
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        // A piped name is there from the start; just a typed one has to wait for the program to be
        // ready.
        if (!row.name_piped) {
            // The first frame comes once the terminal is in raw mode: keys typed now are keys.
            ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) { return !session.output().empty(); }));
            session.send("Cat.pic\r");
        }
        // A failed run stops at the notice until the space bar is pressed, and a successful one
        // ends by itself. Waiting for the exit in both cases would time out on every failure row.
        if (!row.picture) {
            ASSERT_TRUE(session.wait_for_text("PRESS THE SPACE BAR")) << session.screen().dump();
        } else {
            ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        }
        // For a failure these checks have to come before the space is sent, because the notice
        // leaves the screen with it.
        for (const std::string &text : row.on_screen)
            EXPECT_TRUE(session.screen().contains(text)) << text << "\n" << session.screen().dump();
        for (const std::string &text : row.not_on_screen)
            EXPECT_FALSE(session.screen().contains(text)) << text << "\n" << session.screen().dump();
        if (!row.picture) {
            session.send(" ");
            ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        }
        EXPECT_EQ(session.exit_code(), status);
        // When output is not piped it goes to the terminal, and the row's on_screen texts cover it
        // instead.
        if (row.stdout_piped) EXPECT_EQ(session.stdout_text(), row.stdout_text);
        EXPECT_EQ(session.stderr_text(), row.stderr_text);
        EXPECT_EQ(scratch.exists("Cat.QMG"), row.picture);
    }
}

// The failure, the name as it came (its case kept) and the system's reason.
TEST(StreamsE2E, AFailureEndsWithOneLineOnStandardError) {
    // Longer than Linux allows for a whole path (4096 bytes) or for one component of it (255), so
    // opening it fails with ENAMETOOLONG.
    const std::string long_name(5000, 'a');
    struct Row {
        const char *what;
        std::string name;  // typed on the terminal, or piped when `piped`
        bool piped;
        // A plain function pointer: the lambdas in the table may not capture anything and get the
        // row's fresh directory as their argument.
        void (*prepare)(const ScratchDir &);
        bool full_disk;
        // Without the "quimp: " in front and the newline at the end, which the comparison adds.
        std::string line;
    };
    // The rows follow the run from opening the picture through reading it to creating and writing
    // the output, then turn to names that come through a pipe. /proc/self/mem needs no
    // preparation: it opens, but reading at address 0 gives an input/output error. The name with a
    // zero byte passes its length, 7, because a string built from the bare literal would end after
    // the "a".
    const Row rows[] = {
        {"no such picture", "Hopper.PIC", false, [](const ScratchDir &) {}, false,
         "cannot open 'Hopper.PIC': No such file or directory"},
        {"a folder as the picture", "Pics.pic", false,
         [](const ScratchDir &s) { fs::create_directory(s.dir / "Pics.pic"); }, false,
         "cannot open 'Pics.pic': Is a directory"},
        {"a picture one byte short", "Short.pic", false,
         [](const ScratchDir &s) { s.write("Short.pic", Bytes(PICTURE_BYTES - 1, 0)); }, false,
         "cannot read 'Short.pic': it ends after 16383 bytes, 16384 needed"},
        {"a read error", "/proc/self/mem", false, [](const ScratchDir &) {}, false,
         "cannot read '/proc/self/mem': Input/output error"},
        {"a folder as the output", "Cat.pic", false,
         [](const ScratchDir &s) {
             // The picture has to be a good one, so that the run gets past opening and reading it
             // and fails at the output.
             s.write("Cat.pic", second_worked_example());
             fs::create_directory(s.dir / "Cat.QMG");
         },
         false, "cannot create 'Cat.QMG': Is a directory"},
        {"a FIFO as the output", "Cat.pic", false,
         [](const ScratchDir &s) {
             // Opening a FIFO for writing normally blocks until a reader comes, and none does
             // here. A run that hung on it would never show the notice, and the wait for it would
             // fail.
             s.write("Cat.pic", second_worked_example());
             mkfifo(s.path("Cat.QMG").c_str(), 0644);
         },
         false, "cannot create 'Cat.QMG': not a regular file"},
        {"a full disk", "Cat.pic", false,
         [](const ScratchDir &s) { s.write("Cat.pic", second_worked_example()); }, true,
         "cannot write 'Cat.QMG': File too large"},
        {"nothing piped", "", true, [](const ScratchDir &) {}, false, "cannot open '': No such file or directory"},
        {"piped bytes that are not UTF-8", "caf\xE9.pic", true, [](const ScratchDir &) {}, false,
         "cannot open 'caf?.pic': the name holds bytes that are not UTF-8 or a character code page 437 lacks"},
        {"a piped zero byte", std::string("a\0b.pic", 7), true, [](const ScratchDir &) {}, false,
         "cannot open 'a?b.pic': the name holds a zero byte"},
        {"a piped name too long", long_name, true, [](const ScratchDir &) {}, false,
         "cannot open '" + long_name + "': File name too long"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch;
        row.prepare(scratch);
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        options.capture_stderr = true;
        if (row.piped) options.stdin_text = row.name + "\n";
        // Comes after the other settings because it takes the finished options and returns the set
        // to run with. The row expects "File too large", the system's text for EFBIG, not the one
        // for ENOSPC.
        if (row.full_disk) options = e2e::with_full_disk(options);
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        // A piped name needs no prompt: the run goes on to the notice by itself.
        if (!row.piped) {
            ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
            session.send(row.name + "\r");
        }
        ASSERT_TRUE(session.wait_for_text("PRESS THE SPACE BAR")) << session.screen().dump();
        EXPECT_EQ(session.stderr_text(), "") << "nothing before the screen is given back";
        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), 1);
        // Compared as a whole, so a second line, or any of the notice's text on this stream, would
        // fail the test too.
        EXPECT_EQ(session.stderr_text(), "quimp: " + row.line + "\n");
        // Standard error is captured, so the line itself can't show up here; the terminal should
        // be left empty.
        EXPECT_EQ(session.screen().text(), "") << "the notice as it was: gone with the space bar";
    }
}

// On the terminal the line stands at the start of a line, and so does the
// prompt after it.
TEST(StreamsE2E, TheLineAfterAFailureStartsALineAndSoDoesThePrompt) {
    // Unlike in the tests above, standard error is not captured here, so this line lands on the
    // terminal, where its position can be checked.
    const std::string line = "quimp: cannot open 'Hopper.PIC': No such file or directory";
    struct Row {
        const char *what;
        std::string term;
    };
    // The two kinds of terminal are left in different ways: one had a notice drawn in place, the
    // other a run of plain lines. The line has to start in the first column after both.
    const Row rows[] = {
        {"a terminal that places its cursor", "xterm-256color"},
        {"plain lines", "dumb"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch;
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        options.term = row.term;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send("Hopper.PIC\r");
        ASSERT_TRUE(session.wait_for_text("PRESS THE SPACE BAR")) << session.screen().dump();
        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        // After the exit the cursor is where a shell would write its prompt. Column 0 means the
        // line was ended; the line itself is then one row up, so a cursor on row 5 has it on row
        // 4. The check that the row is above 0 keeps that step from leaving the screen.
        e2e::Position at = session.screen().cursor();
        EXPECT_EQ(at.column, 0) << session.screen().dump();
        ASSERT_GT(at.row, 0) << session.screen().dump();
        EXPECT_EQ(session.screen().row_text(at.row - 1), line) << session.screen().dump();
    }
}

}  // namespace
