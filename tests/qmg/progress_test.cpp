// qmg pack's progress bar in a pseudo-terminal: redrawn on a clock, and its time left near the truth.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>

#include "qmg/qmg_run.h"

namespace {

using Clock = std::chrono::steady_clock;

e2e::PtyOptions pack_in_terminal(const ScratchDir &scratch, const std::vector<std::string> &files) {
    e2e::PtyOptions options;
    options.program = QMG_PROGRAM;
    options.args = {"pack", "-j", "1"};
    options.args.insert(options.args.end(), files.begin(), files.end());
    options.directory = scratch.dir.string();
    return options;
}

std::size_t bars_in(const std::string &output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("\r["); at != std::string::npos; at = output.find("\r[", at + 1)) ++count;
    return count;
}

// While no file can complete (the first waits for a writer of its FIFO), the bar keeps being drawn.
TEST(Progress, RedrawsWhileNothingCompletes) {
    ScratchDir scratch;
    ASSERT_EQ(mkfifo(scratch.path("wait.PIC").c_str(), 0600), 0);
    scratch.write("a.PIC", test_picture(1));
    e2e::PtySession session(pack_in_terminal(scratch, {"wait.PIC", "a.PIC"}));
    ASSERT_TRUE(session.started()) << session.error();
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (bars_in(session.output()) < 3 && Clock::now() < deadline) session.pump(100);
    EXPECT_GE(bars_in(session.output()), 3u) << session.output();
    EXPECT_EQ(session.output().find("1/2"), std::string::npos) << session.output();
    // Without a reader yet (qmg has not reached its open), a writer's open fails at once: try again.
    int writer = -1;
    while ((writer = open(scratch.path("wait.PIC").c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           Clock::now() < deadline)
        usleep(10000);
    ASSERT_GE(writer, 0) << std::strerror(errno);
    close(writer);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 1);
    EXPECT_TRUE(session.screen().contains("qmg pack: wait.PIC: not a regular file")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("packed 1 of 2 files, 1 failed")) << session.screen().dump();
}

// Every bar's time left, set against the time the run really took after it. Loose bounds: the
// machine is shared; what they catch is an estimate taken from one file of a burst of a thousand.
TEST(Progress, TimeLeftIsNearTheTruth) {
    ScratchDir scratch;
    std::vector<std::string> files;
    for (int i = 0; i < 2500; ++i) {
        files.push_back("p" + std::to_string(i) + ".PIC");
        scratch.write(files.back(), test_picture(static_cast<uint32_t>(i + 1)));
    }
    e2e::PtySession session(pack_in_terminal(scratch, files));
    ASSERT_TRUE(session.started()) << session.error();
    std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;  // when the output reached each size
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!session.exited() && Clock::now() < deadline) {
        session.wait_exit(10);
        arrivals.emplace_back(Clock::now(), session.output().size());
    }
    ASSERT_TRUE(session.exited());
    EXPECT_EQ(session.exit_code(), 0);
    const std::string &output = session.output();
    std::size_t summary = output.find("packed 2500 of 2500 files");
    ASSERT_NE(summary, std::string::npos) << output;
    auto arrival = [&](std::size_t end) {
        for (const auto &[at, size] : arrivals)
            if (size >= end) return at;
        return arrivals.back().first;
    };
    Clock::time_point finished = arrival(summary);

    std::regex bar(R"(\] (\d+)/2500  \d+/s  (\d+):(\d\d) left)");
    int estimates = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), bar), end; it != end; ++it) {
        const std::smatch &m = *it;
        if (std::stoi(m[1]) == 2500) continue;
        double shown = std::stoi(m[2]) * 60 + std::stoi(m[3]);
        double really = std::chrono::duration<double>(finished - arrival(m.position(0) + m.length(0))).count();
        EXPECT_LE(shown, 10 * really + 5) << m.str(0) << " with " << really << " s left";
        EXPECT_GE(shown, really / 10 - 5) << m.str(0) << " with " << really << " s left";
        ++estimates;
    }
    RecordProperty("estimates", estimates);
}

}  // namespace
