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

}  // namespace
