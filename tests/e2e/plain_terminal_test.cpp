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
#include "common/notice_screen.h"
#include "common/success_screen.h"

namespace {

namespace fs = std::filesystem;

using Scratch = ScratchDir;

// Whether the terminal shows `rows` one below the other, each a whole row.
bool shows_rows(const e2e::VtermScreen &screen, const std::vector<std::string> &rows) {
    for (int top = 0; top + int(rows.size()) <= screen.rows(); ++top) {
        bool all = true;
        for (std::size_t i = 0; i < rows.size() && all; ++i) all = screen.row_text(top + int(i)) == rows[i];
        if (all) return true;
    }
    return false;
}

// Each plain line starts in the first column as the screen has it, though
// the terminal's output post-processing is off: no line starts where the
// last one ended.
TEST(PlainTerminalE2E, NoEscapeSequenceEachLineInItsPlaceAndTheRunCompletes) {
    const std::vector<std::string> success = success_screen_rows("cat.pic");
    const std::vector<std::string> dialogue(success.begin() + 3, success.begin() + 19);
    // The notice's rows from the first column: 15 blanks to its frame.
    std::vector<std::string> notice;
    for (const std::string &row : notice_rows(std::string(7, ' ') + "FATAL ERROR opening file DOG.PIC"))
        notice.push_back(std::string(15, ' ') + row);
    struct Row {
        const char *what;
        std::string term;  // empty: TERM unset
        std::string typed;
        std::vector<std::string> rows;  // whole rows the terminal shows at the end or at the notice
        int status;
    };
    const Row rows[] = {
        {"TERM=dumb, a packed picture", "dumb", "cat.pic", dialogue, 0},
        {"TERM unset, a packed picture", "", "cat.pic", dialogue, 0},
        {"terminfo without cursor addressing", "glasstty", "cat.pic", dialogue, 0},
        {"TERM=dumb, the failure notice", "dumb", "dog.pic", notice, 1},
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
        ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &s) { return shows_rows(s, row.rows); }))
            << session.screen().dump();
        if (row.status == 1) session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.output();
        EXPECT_EQ(session.exit_code(), row.status);
        EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
        EXPECT_EQ(session.screen().cursor().column, 0) << session.screen().dump();
        EXPECT_EQ(fs::exists(scratch.dir / "cat.QMG"), row.status == 0);
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    }
}

}  // namespace
