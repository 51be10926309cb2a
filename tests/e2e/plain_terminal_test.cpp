// build/quimp on a terminal that cannot place its cursor: plain lines of text, no escape sequence, still interactive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "common/pictures.h"
#include "common/scratch_dir.h"
#include "common/success_screen.h"

namespace {

namespace fs = std::filesystem;

using Scratch = ScratchDir;

TEST(PlainTerminalE2E, NoEscapeSequenceAndTheRunCompletes) {
    struct Row {
        const char *what;
        std::string term;  // empty: TERM unset
        std::string typed;
        const char *shown;
        int status;
    };
    const Row rows[] = {
        {"TERM=dumb, a packed picture", "dumb", "cat.pic", "Done!!!", 0},
        {"TERM unset, a packed picture", "", "cat.pic", "Done!!!", 0},
        {"terminfo without cursor addressing", "glasstty", "cat.pic", "Done!!!", 0},
        {"TERM=dumb, the failure notice", "dumb", "dog.pic", "PRESS THE SPACE BAR TO CONTINUE", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scratch scratch;
        scratch.write("cat.pic", second_worked_example());
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        options.term = row.term;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_output("File name is:")) << session.output();
        // Typed with a slip, put right with Backspace: the line is written again in place.
        session.send("x");
        session.send(e2e::KEY_BACKSPACE);
        session.send(row.typed + "\r");
        ASSERT_TRUE(session.wait_for_output(row.shown)) << session.output();
        if (row.status == 1) session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.output();
        EXPECT_EQ(session.exit_code(), row.status);
        EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
        EXPECT_EQ(fs::exists(scratch.dir / "cat.QMG"), row.status == 0);
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    }
}

std::string repeat(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Whether the terminal shows `rows` one below the other, each a whole row.
bool shows_rows(const e2e::VtermScreen &screen, const std::vector<std::string> &rows) {
    for (int top = 0; top + int(rows.size()) <= screen.rows(); ++top) {
        bool all = true;
        for (std::size_t i = 0; i < rows.size() && all; ++i) all = screen.row_text(top + int(i)) == rows[i];
        if (all) return true;
    }
    return false;
}

// A terminal whose output post-processing is off shows each plain line from
// its first column, as the screen has it: no line starts where the last ended.
TEST(PlainTerminalE2E, EachLineStartsInTheFirstColumn) {
    const std::vector<std::string> success = success_screen_rows("cat.pic");
    const std::string indent(15, ' ');
    // A row of the notice's frame: the text `from` the interior's first column.
    auto inside = [](std::size_t from, const std::string &text) {
        std::string interior(46, ' ');
        interior.replace(from, text.size(), text);
        return "│" + interior + "│";
    };
    struct Row {
        const char *what;
        std::string term;  // empty: TERM unset
        std::string typed;
        std::vector<std::string> rows;
        int status;
    };
    const Row rows[] = {
        {"TERM=dumb, the dialogue", "dumb", "cat.pic", {success.begin() + 3, success.begin() + 19}, 0},
        {"TERM unset, the dialogue", "", "cat.pic", {success.begin() + 3, success.begin() + 19}, 0},
        {"TERM=dumb, the failure notice",
         "dumb",
         "dog.pic",
         {indent + "╒" + repeat("═", 46) + "╕", indent + inside(7, "FATAL ERROR opening file DOG.PIC"),
          indent + inside(9, "Please correct and try again."), indent + inside(0, ""),
          indent + inside(8, "PRESS THE SPACE BAR TO CONTINUE"), indent + "╘" + repeat("═", 46) + "╛"},
         1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch;
        scratch.write("cat.pic", second_worked_example());
        e2e::PtyOptions options;
        options.directory = scratch.dir.string();
        options.term = row.term;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_output("File name is:")) << session.output();
        session.send(row.typed + "\r");
        if (row.status == 1) {
            ASSERT_TRUE(session.wait_for_text("PRESS THE SPACE BAR")) << session.screen().dump();
            EXPECT_TRUE(shows_rows(session.screen(), row.rows)) << session.screen().dump();
            session.send(" ");
        }
        ASSERT_TRUE(session.wait_exit()) << session.output();
        EXPECT_EQ(session.exit_code(), row.status);
        if (row.status == 0) EXPECT_TRUE(shows_rows(session.screen(), row.rows)) << session.screen().dump();
        EXPECT_EQ(session.screen().cursor().column, 0) << session.screen().dump();
    }
}

}  // namespace
