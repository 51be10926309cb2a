// build/quimp's command line in a terminal: --help, --version and unknown arguments end it before the screen is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "platform/version.h"

namespace {

struct ArgumentCase {
    const char *what;
    std::vector<std::string> args;
    int status;
    // An empty list is a demand of its own: standard output must then be empty.
    std::vector<std::string> stdout_has;  // each somewhere in standard output
    std::string stderr_text;              // all of standard error
};

const std::string TRY_HELP = "Try 'quimp --help' for more information.\n";

// Each row runs the program in a fresh terminal session and checks four things: the exit status,
// both output streams, the bytes that reached the terminal, and the terminal's modes. The rows
// with two arguments fix the precedence: help beats version whatever the order typed, and an
// unknown argument beats a known one even when it comes second.
TEST(ArgumentsE2E, HelpVersionAndUnknownArgumentsLeaveTheTerminalAlone) {
    const std::vector<ArgumentCase> cases = {
        {"help", {"--help"}, 0,
         {"Usage: quimp [--help | --version]\n", "asks\nfor the picture's path", "NAME.QMG beside the picture",
          "  0  the packed file was written\n", "  2  an unknown command-line argument\n"},
         ""},
        {"version", {"--version"}, 0, {"quimp " QUIMP_VERSION "\n"}, ""},
        {"help wins over version", {"--version", "--help"}, 0, {"Usage: quimp"}, ""},
        {"a file name is not taken", {"cat.pic"}, 2, {}, "quimp: unknown argument 'cat.pic'\n" + TRY_HELP},
        {"a short option", {"-h"}, 2, {}, "quimp: unknown argument '-h'\n" + TRY_HELP},
        {"the unknown one among known ones", {"--version", "--verbose"}, 2, {},
         "quimp: unknown argument '--verbose'\n" + TRY_HELP},
        {"an empty argument", {""}, 2, {}, "quimp: unknown argument ''\n" + TRY_HELP},
    };
    for (const ArgumentCase &row : cases) {
        SCOPED_TRACE(row.what);
        e2e::PtyOptions options;
        options.args = row.args;
        // With both streams captured apart, session.output() holds only what was written to the
        // terminal itself. That is what lets the check for an empty output below prove that no
        // screen was drawn.
        options.capture_stdout = true;
        options.capture_stderr = true;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.exit_code(), row.status);
        for (const std::string &text : row.stdout_has)
            EXPECT_NE(session.stdout_text().find(text), std::string::npos) << text << "\nin:\n" << session.stdout_text();
        if (row.stdout_has.empty())
            EXPECT_EQ(session.stdout_text(), "");
        // Compared whole, unlike standard output, so one extra line of error text fails the row.
        EXPECT_EQ(session.stderr_text(), row.stderr_text);
        // Nothing reached the terminal: no screen drawn, no mode changed.
        EXPECT_EQ(session.output(), "");
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    }
}

TEST(ArgumentsE2E, HelpFitsEightyColumns) {
    e2e::PtyOptions options;
    options.args = {"--help"};
    options.capture_stdout = true;
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    std::string text = session.stdout_text();
    std::size_t start = 0;
    // The line feed at end isn't counted, so 79 characters are allowed and a line never reaches
    // the 80th column. After the loop start is behind the last line feed; text left over after it
    // would make start differ from the size.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
}

}  // namespace
