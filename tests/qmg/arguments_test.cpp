// qmg's command line: bad arguments exit 2 with a message naming them; help and version exit 0.
#include <gtest/gtest.h>

#include "qmg/qmg_run.h"

namespace {

struct BadArguments {
    std::vector<std::string> args;
    std::string named;  // what the message must name
};

const BadArguments BAD_ARGUMENTS[] = {
    {{}, "subcommand"},
    {{"frobnicate", "a.PIC"}, "frobnicate"},
    {{"view"}, "FILE"},
    {{"view", "--scale", "0", "a.PIC"}, "--scale"},
    {{"view", "--scale", "two", "a.PIC"}, "--scale"},
    {{"view", "--bogus", "a.PIC"}, "--bogus"},
    {{"view", "-o", "x.png", "a.PIC", "b.PIC"}, "--output"},
    {{"show", "a.PIC", "b.PIC"}, "b.PIC"},
    {{"check"}, "FILE"},
    {{"unpack", "-o", "x.PIC", "a.QMG", "b.QMG"}, "--output"},
    {{"pack", "-j", "0", "a.PIC"}, "--jobs"},
    {{"pack", "-j"}, "-j"},
};

TEST(Arguments, BadOnesExitTwoNamingThem) {
    ScratchDir scratch;
    for (const BadArguments &c : BAD_ARGUMENTS) {
        std::string joined;
        for (const std::string &a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        QmgResult run = run_qmg(scratch, c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(scratch.exists("x.png"));
}

TEST(Arguments, HelpAndVersion) {
    ScratchDir scratch;
    QmgResult version = run_qmg(scratch, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "qmg " QMG_VERSION "\n");
    for (const char *command : {"view", "show", "check", "unpack", "pack"}) {
        QmgResult help = run_qmg(scratch, {command, "--help"});
        EXPECT_EQ(help.exit_code, 0) << command;
        EXPECT_NE(help.out.find(std::string("qmg ") + command), std::string::npos) << help.out;
    }
}

}  // namespace
