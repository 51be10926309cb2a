// How build/quimp ends when it is told to: signals, Ctrl+C and Ctrl+Z, broken pipes and file limits.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// The state letter of /proc/PID/stat: 'T' once the process has stopped.
bool process_stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line looks like "1234 (quimp) T 1 ...". The name in brackets may itself hold blanks or
    // brackets, so the search takes the last ')' and the state letter is two characters further
    // on. If the file can't be read the text is empty and the answer is false.
    std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T';
}

using Scratch = ScratchDir;

// A set, because directory_iterator gives the entries in no fixed order; tests compare it with the
// exact names they expect to be left.
std::set<std::string> names(const Scratch &scratch) {
    std::set<std::string> out;
    for (const auto &entry : fs::directory_iterator(scratch.dir)) out.insert(entry.path().filename().string());
    return out;
}

e2e::PtyOptions options_in(const Scratch &scratch) {
    e2e::PtyOptions options;
    options.directory = scratch.dir.string();
    return options;
}

// The program under a shell: `script` runs with $0 the program.
e2e::PtyOptions under_shell(e2e::PtyOptions options, const std::string &script) {
    // Must come before the next line, which replaces options.program with the shell. Bash takes
    // the first argument after the script as $0.
    options.args = {"-c", script, options.program};
    options.program = "/bin/bash";
    return options;
}

void expect_terminal_given_back(const e2e::PtySession &session) {
    EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    EXPECT_TRUE(session.screen().cursor_visible());
    EXPECT_NE(session.output().rfind("\x1b[0m"), std::string::npos) << "colours reset";
}

const char NOTICE[] = "PRESS THE SPACE BAR TO CONTINUE";

// Twenty runs: ten signals, each sent once at the prompt and once at the failure notice, each in a
// new directory and session.
TEST(EndingE2E, EachEndingSignalGivesTheTerminalBackAndEndsByThatSignal) {
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                           SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
    for (bool at_notice : {false, true}) {
        for (int number : signals) {
            SCOPED_TRACE(std::string(strsignal(number)) + (at_notice ? " at the notice" : " at the prompt"));
            Scratch scratch;
            e2e::PtySession session(options_in(scratch));
            ASSERT_TRUE(session.started()) << session.error();
            // The prompt shows that the program has set up its screen. A signal sent sooner could
            // end it before there is anything to give back.
            ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
            if (at_notice) {
                session.send("missing.pic\r");
                ASSERT_TRUE(session.wait_for_text(NOTICE)) << session.screen().dump();
            }
            session.signal(number);
            ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
            // The program has to die of the signal itself, not exit with a status, so that a
            // parent such as a shell sees the true cause.
            EXPECT_EQ(session.exit_signal(), number);
            expect_terminal_given_back(session);
            // The shell's prompt comes below what was drawn, not over it.
            int last_text_row = at_notice ? 20 : 11;
            // The text ends on row 11 at the prompt and on row 20 at the notice, so the cursor
            // must be at the start of row 12 or 21.
            EXPECT_EQ(session.screen().cursor(), (e2e::Position{last_text_row + 1, 0}))
                << session.screen().dump();
            EXPECT_EQ(names(scratch), std::set<std::string>{}) << "no temporary file left";
        }
    }
}

TEST(EndingE2E, BrokenPipeAndFileLimitTakeTheRunsOwnWays) {
    {
        SCOPED_TRACE("standard output to a pipe nobody reads: the run goes on");
        Scratch scratch;
        scratch.write("cat.pic", second_worked_example());
        // The right side exits at once and closes the pipe's reading end. PIPESTATUS[0] passes on
        // the program's own status in place of the pipeline's last one; a death by SIGPIPE would
        // show up as 128 + 13 = 141 and fail the check for 0.
        e2e::PtySession session(under_shell(options_in(scratch), "\"$0\" | exit 0; exit ${PIPESTATUS[0]}"));
        ASSERT_TRUE(session.started()) << session.error();
        // With standard output a pipe the banner goes there, not to the screen.
        session.pump(300);
        // No prompt on the screen can be waited for here, so the fixed pause above takes its
        // place.
        session.send("cat.pic\r");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_signal(), 0);
        EXPECT_EQ(session.exit_code(), 0);
        EXPECT_EQ(names(scratch), (std::set<std::string>{"cat.pic", "cat.QMG"}));
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    }
    {
        SCOPED_TRACE("a file size limit: the write fails and the notice says so");
        Scratch scratch;
        scratch.write("cat.pic", second_worked_example());
        // With a limit of 0 no file may grow at all. Such a write also raises SIGXFSZ, whose
        // default action ends the process, yet the test expects the notice and status 1. The exec
        // puts the program in the shell's place, so the exit code seen is its own.
        e2e::PtySession session(under_shell(options_in(scratch), "ulimit -f 0; exec \"$0\""));
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send("cat.pic\r");
        ASSERT_TRUE(session.wait_for_text("ERROR writing to file CAT.QMG")) << session.screen().dump();
        session.send(" ");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), 1);
        // Only the picture remains: neither a partial output nor a temporary file may be left
        // behind.
        EXPECT_EQ(names(scratch), std::set<std::string>{"cat.pic"});
        expect_terminal_given_back(session);
    }
}

// A picture that is a FIFO whose writer never writes: the read waits for ever.
// Without the writer, the open waits for ever instead.
struct SilentFifo {
    // -1 means that setting up failed, 0 that the FIFO exists without a writer, and a larger
    // number is the open descriptor. Tests must check for -1 before they go on.
    int writer = -1;
    explicit SilentFifo(const fs::path &path, bool with_writer = true) {
        // On Linux, opening a FIFO with O_RDWR returns at once, where O_WRONLY would wait for a
        // reader. Holding it open keeps the reader from seeing an end of file, so its read blocks
        // for as long as this object lives.
        if (mkfifo(path.c_str(), 0600) == 0) writer = with_writer ? open(path.c_str(), O_RDWR | O_CLOEXEC) : 0;
    }
    ~SilentFifo() {
        // 0 stands for "no writer" here, so it must not be closed: as a descriptor it is the
        // test's own standard input.
        if (writer > 0) close(writer);
    }
};

TEST(EndingE2E, CtrlCWhileThePictureBlocksEndsAtOnce) {
    struct Row {
        const char *what;
        bool with_writer;
        // Without a writer the open never returns, so the line about reading can't appear and the
        // typed name is the last thing to wait for.
        const char *shown;  // what the screen shows before the wait
    };
    const Row rows[] = {
        {"the read waits for data", true, "Reading .PIC file ...."},
        {"the open waits for a writer", false, "fifo.pic"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scratch scratch;
        SilentFifo fifo(scratch.dir / "fifo.pic", row.with_writer);
        ASSERT_GE(fifo.writer, 0);
        e2e::PtySession session(options_in(scratch));
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send("fifo.pic\r");
        ASSERT_TRUE(session.wait_for_text(row.shown)) << "shown before the wait";
        // Gives the program time to reach the blocking call; that it still runs afterwards shows
        // it is waiting and hasn't failed.
        session.pump(200);
        ASSERT_FALSE(session.exited()) << session.screen().dump();
        session.send("\x03");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_EQ(session.exit_signal(), SIGINT);
        expect_terminal_given_back(session);
    }
}

TEST(EndingE2E, CtrlZSuspendsAndTheResumeRedrawsTheSameScreen) {
    struct Row {
        const char *what;
        bool while_blocked;
    };
    const Row rows[] = {{"at the prompt", false}, {"while the picture's read blocks", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scratch scratch;
        SilentFifo fifo(scratch.dir / "fifo.pic");
        ASSERT_GE(fifo.writer, 0);
        e2e::PtyOptions options = options_in(scratch);
        options.job_control = true;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        if (row.while_blocked) {
            session.send("fifo.pic\r");
            ASSERT_TRUE(session.wait_for_text("Reading .PIC file ....")) << session.screen().dump();
        }
        // Both resumes are compared with this one snapshot, so a second redraw can't drift from
        // the first unnoticed.
        std::string before = session.screen().text();
        e2e::Position cursor = session.screen().cursor();
        // Ctrl+Z, then a stop from outside: the second must give the terminal back as the first did.
        for (int stop = 1; stop <= 2; ++stop) {
            SCOPED_TRACE("stop " + std::to_string(stop));
            if (stop == 1)
                session.send("\x1a");
            else
                session.signal(SIGTSTP);
            // First half of the stop: the modes must equal the initial ones while the process is
            // still there.
            ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) {
                return e2e::modes_difference(session.initial_modes(), session.terminal_modes()).empty();
            })) << "modes given back before the stop";
            EXPECT_FALSE(session.exited());
            // The stop comes after the modes are given back; a resume sent before it is lost.
            ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) { return process_stopped(session.pid()); }))
                << "stopped";
            // Marks where the output ends now, so the wait below can't be satisfied by a screen
            // clear sent before the stop.
            std::size_t stopped_at = session.output().size();
            session.signal(SIGCONT);
            ASSERT_TRUE(session.wait_for_output("\x1b[2J", stopped_at)) << "redrawn after the resume";
            // The same text and cursor aren't enough: the modes must differ from the initial ones
            // again, which shows that the program took the terminal back after the resume.
            ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &s) {
                return s.text() == before && s.cursor() == cursor &&
                       !e2e::modes_difference(session.initial_modes(), session.terminal_modes()).empty();
            })) << session.screen().dump();
        }
        // Neither row ends by itself: one waits at the prompt and the other in a read that gets no
        // data.
        session.signal(SIGTERM);
        ASSERT_TRUE(session.wait_exit());
    }
}

}  // namespace
