// qmg's command line: bad arguments exit 2 with a message naming them; help and version exit 0;
// what goes to standard output is checked.
#include <gtest/gtest.h>

#include "qmg/image_files.h"
#include "qmg/qmg_run.h"

namespace {

// Runs qmg with wrong, missing and informational arguments and compares its exit status, standard
// output and standard error with what is expected. The bad command lines sit in a table that one
// test walks in a loop, while the lost reports form a parameterized suite, so each of those is a
// test of its own. Status 2 stands for a command line that was not accepted, status 1 for a report
// that could not be written. A run with nothing to report has to succeed even when standard output
// is full or closed.
struct BadArguments {
    std::vector<std::string> args;
    std::string message;  // the first line of standard error
    std::string help;     // where it points to
};

// The files named here are never created, so each message has to come from the arguments alone. An
// option is named in its long form even when given short: -j 0 is answered with --jobs. The help
// pointer names the subcommand once one is recognised, otherwise plain qmg.
const BadArguments BAD_ARGUMENTS[] = {
    {{"frobnicate", "a.PIC"}, "qmg: unknown subcommand 'frobnicate'", "qmg --help"},
    {{"--bogus"}, "qmg: unknown option '--bogus'", "qmg --help"},
    {{"view"}, "qmg view: FILE is required", "qmg view --help"},
    {{"view", "--scale", "0", "a.PIC"}, "qmg view: --scale: Value 0 not in range 1 to 16", "qmg view --help"},
    {{"view", "--scale", "two", "a.PIC"}, "qmg view: --scale: Value two not in range 1 to 16", "qmg view --help"},
    {{"view", "--bogus", "a.PIC"}, "qmg view: unknown option '--bogus'", "qmg view --help"},
    {{"view", "-o", "x.png", "a.PIC", "b.PIC"}, "qmg view: --output: names one PNG, so it takes one FILE",
     "qmg view --help"},
    {{"show", "a.PIC", "b.PIC"}, "qmg show: unexpected argument 'b.PIC'", "qmg show --help"},
    {{"check"}, "qmg check: FILE is required", "qmg check --help"},
    {{"unpack", "-o", "x.PIC", "a.QMG", "b.QMG"}, "qmg unpack: --output: names one picture, so it takes one FILE",
     "qmg unpack --help"},
    {{"pack", "-j", "0", "a.PIC"}, "qmg pack: --jobs: Value 0 not in range 1 to 1024", "qmg pack --help"},
    {{"pack", "-j"}, "qmg pack: option --jobs needs a value", "qmg pack --help"},
    // The unknown option, not the FILE that seems missing because of it.
    {{"pack", "--bogus"}, "qmg pack: unknown option '--bogus'", "qmg pack --help"},
    {{"import", "--dither", "x", "a.png"}, "qmg import: --dither: x not in {best,floyd,bayer,none}", "qmg import --help"},
    {{"view", "-o", "", "a.PIC"}, "qmg view: --output: an empty name names no file", "qmg view --help"},
    {{"unpack", "-o", "", "a.QMG"}, "qmg unpack: --output: an empty name names no file", "qmg unpack --help"},
    {{"import", "-o", "", "a.png"}, "qmg import: --output: an empty name names no file", "qmg import --help"},
    {{"unpack", "-j", "0", "a.QMG"}, "qmg unpack: --jobs: Value 0 not in range 1 to 1024", "qmg unpack --help"},
};

TEST(Arguments, BadOnesExitTwoNamingThem) {
    ScratchDir scratch;
    for (const BadArguments &c : BAD_ARGUMENTS) {
        SCOPED_TRACE(c.message);
        QmgResult run = run_qmg(scratch, c.args);
        EXPECT_EQ(run.exit_code, 2);
        // Compared whole, so an extra line fails too. For {"view"} the text is "qmg view: FILE is
        // required", then "Run 'qmg view --help' for more information."
        EXPECT_EQ(run.err, c.message + "\nRun '" + c.help + "' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    // x.png is the output named in the row with two FILEs; the refusal must come before it is
    // created.
    EXPECT_FALSE(scratch.exists("x.png"));
}

TEST(Arguments, NoSubcommandGivesTheUsageWithTheSubcommands) {
    ScratchDir scratch;
    QmgResult run = run_qmg(scratch, {});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: qmg"), std::string::npos) << run.err;
    // The line break and two spaces in front tie the match to an entry of the list; without them
    // "pack" would also be found inside "unpack".
    for (const char *command : {"view", "show", "check", "unpack", "pack", "import"})
        EXPECT_NE(run.err.find(std::string("\n  ") + command + " "), std::string::npos) << command << run.err;
}

TEST(Arguments, HelpAndVersion) {
    ScratchDir scratch;
    QmgResult version = run_qmg(scratch, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "qmg " QMG_VERSION "\n");
    for (const char *command : {"view", "show", "check", "unpack", "pack", "import"}) {
        QmgResult help = run_qmg(scratch, {command, "--help"});
        EXPECT_EQ(help.exit_code, 0) << command;
        EXPECT_NE(help.out.find(std::string("qmg ") + command), std::string::npos) << help.out;
    }
}

struct OutputCase {
    const char *name;
    std::vector<std::string> args;
};

class LostReport : public testing::TestWithParam<OutputCase> {};

TEST_P(LostReport, FailsWithAMessage) {
    ScratchDir scratch;
    scratch.write("a.PIC", test_picture(3));
    test::write_png(scratch.path("a.png"), 8, 8, test::plain_image(8, 8, {200, 0, 0}));
    // Writes to /dev/full fail with ENOSPC, which gives the "No space left on device" expected
    // below.
    QmgResult run = run_qmg_redirected(scratch, GetParam().args, ">/dev/full");
    EXPECT_EQ(run.exit_code, 1);
    // Cutting from "qmg: cannot" allows other text before the message but none after it. If the
    // message is missing, substr throws and the test fails that way.
    EXPECT_EQ(run.err.substr(run.err.find("qmg: cannot")),
              "qmg: cannot write standard output: No space left on device\n");
}

// Only commands that print to standard output belong here; pack prints nothing there and is
// covered by the next test.
INSTANTIATE_TEST_SUITE_P(
    EveryReport, LostReport,
    testing::Values(OutputCase{"help", {"--help"}}, OutputCase{"version", {"--version"}},
                    OutputCase{"view help", {"view", "--help"}}, OutputCase{"show help", {"show", "--help"}},
                    OutputCase{"check help", {"check", "--help"}}, OutputCase{"unpack help", {"unpack", "--help"}},
                    OutputCase{"pack help", {"pack", "--help"}}, OutputCase{"import help", {"import", "--help"}},
                    OutputCase{"check", {"check", "a.PIC"}}, OutputCase{"show", {"show", "--force", "a.PIC"}},
                    OutputCase{"import", {"import", "a.png", "-o", "b.PIC"}}),
    CaseName());

TEST(LostOutput, NothingWrittenIsNothingLost) {
    ScratchDir scratch;
    scratch.write("a.PIC", test_picture(3));
    // The second redirection closes descriptor 1 instead of pointing it at a full device.
    for (const char *out : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(out);
        QmgResult run = run_qmg_redirected(scratch, {"pack", "a.PIC"}, out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
    }
    // The same closed descriptor does fail a command that has a line to print.
    QmgResult closed = run_qmg_redirected(scratch, {"check", "a.PIC"}, ">&-");
    EXPECT_EQ(closed.exit_code, 1);
    EXPECT_NE(closed.err.find("qmg: cannot write standard output: Bad file descriptor"), std::string::npos)
        << closed.err;
}

}  // namespace
