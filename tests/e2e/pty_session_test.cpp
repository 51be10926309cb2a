// Tests of the e2e harness itself: what other tests rely on when a program misbehaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "harness/pty_session.h"

namespace {

// Runs `script` through /bin/sh -c, so a test can state in one line how its child writes, ends or
// hangs.
e2e::PtyOptions shell(const char *script) {
    e2e::PtyOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    return options;
}

TEST(PtySession, WaitsGiveUpInsteadOfHanging) {
    e2e::PtySession session(shell("sleep 30"));
    ASSERT_TRUE(session.started()) << session.error();
    // The child sleeps for 30 seconds, far longer than both 200 ms waits together. The 3 second
    // limit leaves room for a slow machine, yet a wait that lasted until the child ended would
    // break it.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.wait_for_text("never", 200));
    EXPECT_FALSE(session.wait_exit(200));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    session.signal(SIGKILL);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_signal(), SIGKILL);
    // A child ended by a signal has no exit status; -1 stands for that, so a kill can't pass for a
    // normal end.
    EXPECT_EQ(session.exit_code(), -1);
}

TEST(PtySession, ProgramThatCannotStartSaysWhy) {
    e2e::PtyOptions options;
    options.program = "/nonexistent/program";
    e2e::PtySession session(options);
    EXPECT_FALSE(session.started());
    EXPECT_NE(session.error().find("No such file"), std::string::npos) << session.error();
}

TEST(PtySession, OutputAfterTheLastWaitIsStillRead) {
    // The program writes and ends at once; its last bytes may still be in the pty.
    e2e::PtySession session(shell("printf 'last words'; exit 7"));
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 7);
    EXPECT_EQ(session.screen().row_text(0), "last words");
}

TEST(PtySession, StreamsRedirected) {
    // mkstemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/e2e-stdout-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Each command tests one stream: cat copies the given input to the file, the second echo goes
    // to the error capture, and the last writes to /dev/tty just when standard input is not a
    // terminal.
    e2e::PtyOptions options = shell("cat; echo to-err >&2; test -t 0 || echo stdin-not-tty >/dev/tty");
    options.stdin_text = std::string("typed text\n");
    options.stdout_file = name;
    options.capture_stderr = true;
    e2e::PtySession session(options);
    ASSERT_TRUE(session.wait_exit());
    std::ifstream file(name);
    std::stringstream content;
    content << file.rdbuf();
    std::remove(name);
    EXPECT_EQ(content.str(), "typed text\n");
    EXPECT_EQ(session.stderr_text(), "to-err\n");
    EXPECT_TRUE(session.screen().contains("stdin-not-tty")) << "/dev/tty is still the pty";
}

}  // namespace
