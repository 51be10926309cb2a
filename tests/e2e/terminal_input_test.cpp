// What build/quimp takes from the terminal besides keys: mouse and focus reports, pasted text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "common/pictures.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// That nothing happens can be seen only by waiting a while. Each row spends this time in full, so
// a larger value slows the test, and a smaller one could miss a program that ends late.
constexpr int IGNORED_INPUT_MS = 300;

using Scratch = ScratchDir;

e2e::PtyOptions options_in(const Scratch &scratch) {
    e2e::PtyOptions options;
    options.directory = scratch.dir.string();
    return options;
}

// An X10 report carries three characters after ESC [ M: button, column and row. In the UTF-8 row
// the column is U+0100, two bytes long, so a reader that counted three bytes would leave the final
// space over as a key press and end the notice.
TEST(TerminalInputE2E, MouseAndFocusReportsLeaveTheNoticeStanding) {
    struct Row {
        const char *what;
        const char *bytes;
    };
    // Each holds a space, the one key that would end the notice.
    const Row rows[] = {
        {"X10 mouse click", "\x1b[M  !"},
        {"X10 mouse click, UTF-8 coordinates", "\x1b[M \xc4\x80 "},
        {"SGR mouse click and release", "\x1b[<0;32;1M\x1b[<0;32;1m"},
        {"focus out and in", "\x1b[O\x1b[I"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scratch scratch;
        e2e::PtySession session(options_in(scratch));
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send("missing.pic\r");
        ASSERT_TRUE(session.wait_for_text("PRESS THE SPACE BAR TO CONTINUE")) << session.screen().dump();
        session.send(row.bytes);
        session.pump(IGNORED_INPUT_MS);
        EXPECT_FALSE(session.exited()) << session.screen().dump();
        EXPECT_TRUE(session.screen().contains("PRESS THE SPACE BAR TO CONTINUE"));
        // The real space bar still has to work: a report read only in part would swallow it, and
        // the run would not end.
        session.send(" ");
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.exit_code(), 1);
    }
}

TEST(TerminalInputE2E, PastedPathPacksThatFile) {
    Scratch scratch;
    scratch.write("pasted name.pic", second_worked_example());
    e2e::PtySession session(options_in(scratch));
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
    // Marks the last byte received so far. The prompt has been seen, so the output is not empty
    // and the subtraction can't wrap.
    std::size_t from = session.output().size() - 1;
    // Searched from the start of the output, since the request may have come before the prompt's
    // text.
    ASSERT_TRUE(session.wait_for_output("\x1b[?2004h", 0)) << "paste markers asked for at the line";
    // The carriage return stands outside the paste markers, so it counts as the Enter key and not
    // as pasted text.
    session.send("\x1b[200~pasted name.pic\x1b[201~\r");
    ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
    EXPECT_EQ(session.exit_code(), 0) << session.screen().dump();
    EXPECT_TRUE(fs::exists(scratch.dir / "pasted name.QMG"));
    EXPECT_NE(session.output().find("\x1b[?2004l", from), std::string::npos) << "and off again";
}

}  // namespace
