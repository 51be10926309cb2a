// qmg's writes under faults injected into its system calls (strace) and signals at random moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "qmg/image_files.h"
#include "qmg/qmg_run.h"

extern char **environ;

namespace {

Bytes packed(const Bytes &picture) {
    Bytes out(PACKED_FILE_MAX);
    out.resize(pack_picture(picture.data(), out.data()));
    return out;
}

bool is_temporary(const std::string &name) { return name.find(".QM~") != std::string::npos; }

// Pictures p0.PIC ... in `scratch`; the arguments that pack them.
std::vector<std::string> write_pictures(const ScratchDir &scratch, int count) {
    std::vector<std::string> args = {"pack", "-j", "8"};
    for (int i = 0; i < count; ++i) {
        std::string name = "p" + std::to_string(i) + ".PIC";
        scratch.write(name, test_picture(uint32_t(i + 1)));
        args.push_back(name);
    }
    return args;
}

// After a run that may have been cut short: no temporary file, and each
// packed file there is whole.
void expect_nothing_partial(const ScratchDir &scratch, int count) {
    for (const std::string &name : names_in(scratch)) EXPECT_FALSE(is_temporary(name)) << name << " is left";
    for (int i = 0; i < count; ++i) {
        std::string name = "p" + std::to_string(i) + ".QMG";
        if (scratch.exists(name)) EXPECT_EQ(scratch.read(name), packed(test_picture(uint32_t(i + 1)))) << name;
    }
}

void remove_packed(const ScratchDir &scratch) {
    for (const std::string &name : names_in(scratch))
        if (name.find(".QM") != std::string::npos) std::filesystem::remove(scratch.dir / name);
}

// qmg started with `args` in `scratch`, its output to /dev/null.
pid_t start_qmg(const ScratchDir &scratch, const std::vector<std::string> &args) {
    std::vector<std::string> words = {QMG_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.dir.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the `count`-th temporary file to be created in the folder that
// `watch` watches. False if qmg ended first or nothing came for a long while.
bool wait_for_temporary_files(int watch, pid_t pid, int count) {
    alignas(inotify_event) char buffer[64 * 1024];
    auto quiet_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count > 0) {
        // Asked before reading: every file qmg made before it ended is in the queue by then.
        siginfo_t ended{};
        bool gone = waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid;
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, gone ? 0 : 100) != 1) {
            if (gone || std::chrono::steady_clock::now() > quiet_until) return false;
            continue;
        }
        ssize_t got = read(watch, buffer, sizeof buffer);
        for (char *at = buffer; got > 0 && at < buffer + got;) {
            auto *event = reinterpret_cast<inotify_event *>(at);
            if (event->len > 0 && is_temporary(event->name)) --count;
            at += sizeof(inotify_event) + event->len;
        }
        quiet_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    return true;
}

// A signal that ends qmg pack while its threads create, write and rename
// temporary files: none is left, whenever it comes.
TEST(PackFaults, ASignalAtAnyMomentLeavesNoTemporaryFile) {
    constexpr int PICTURES = 200;
    constexpr int RUNS = 40;
    ScratchDir scratch;
    std::vector<std::string> args = write_pictures(scratch, PICTURES);
    std::mt19937 random(17);
    for (int run = 0; run < RUNS; ++run) {
        int created = std::uniform_int_distribution<int>(1, PICTURES)(random);
        SCOPED_TRACE("run " + std::to_string(run) + ": SIGTERM after " + std::to_string(created) +
                     " temporary files were created");
        int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, scratch.dir.c_str(), IN_CREATE), 0);
        pid_t pid = start_qmg(scratch, args);
        ASSERT_GT(pid, 0);
        bool reached = wait_for_temporary_files(watch, pid, created);
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(watch);
        // Ended by the signal, or done just before it came.
        EXPECT_TRUE(reached);
        bool by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        EXPECT_TRUE(by_signal || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
        expect_nothing_partial(scratch, PICTURES);
        remove_packed(scratch);
    }
}

struct InjectedCase {
    const char *name;
    std::vector<std::string> strace;  // the options that pick the call and the fault
    std::string temporary;            // for a signal from outside: sent once this file exists
};

void PrintTo(const InjectedCase &c, std::ostream *os) { *os << c.name; }

class PackInjected : public testing::TestWithParam<InjectedCase> {};

// The fault at one file's own call: the signal comes to the thread that makes
// it, or from outside while that thread waits inside its call.
TEST_P(PackInjected, EndsBySignalWithNoTemporaryFileLeft) {
    constexpr int PICTURES = 40;
    const InjectedCase &c = GetParam();
    ScratchDir scratch, pid_dir;
    std::vector<std::string> args = write_pictures(scratch, PICTURES);
    // The shell writes its process number, then becomes qmg under strace.
    std::string pid_file = pid_dir.path("qmg.pid");
    std::vector<std::string> words = {STRACE_PROGRAM, "-f", "--quiet=all", "-o", "/dev/null"};
    for (std::string option : c.strace) {
        if (option.rfind("{dir}", 0) == 0) option.replace(0, 5, scratch.dir.string());
        words.push_back(option);
    }
    words.insert(words.end(), {"/bin/sh", "-c", "echo $$ > " + pid_file + "; exec \"$@\"", "sh", QMG_PROGRAM});
    words.insert(words.end(), args.begin(), args.end());
    e2e::PtyOptions options;
    options.program = words[0];
    options.args.assign(words.begin() + 1, words.end());
    options.directory = scratch.dir.string();
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    if (!c.temporary.empty()) {
        ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) { return scratch.exists(c.temporary); }, 20000));
        Bytes pid = pid_dir.read("qmg.pid");
        kill(std::stoi(std::string(pid.begin(), pid.end())), SIGTERM);
    }
    ASSERT_TRUE(session.wait_exit(20000)) << session.screen().dump();
    EXPECT_EQ(session.exit_signal(), SIGTERM) << session.screen().dump();
    expect_nothing_partial(scratch, PICTURES);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PackInjected,
    testing::Values(
        InjectedCase{"at_the_first_creation", {"-P", "p0.QM~", "-e", "inject=openat:signal=SIGTERM:when=1"}, ""},
        InjectedCase{"at_a_later_creation", {"-P", "p25.QM~", "-e", "inject=openat:signal=SIGTERM:when=1"}, ""},
        // A call on a descriptor is matched by the file's whole path.
        InjectedCase{"at_a_write", {"-P", "{dir}/p7.QM~", "-e", "inject=write:signal=SIGTERM:when=1"}, ""},
        InjectedCase{"at_a_rename", {"-P", "p9.QM~", "-e", "inject=rename,renameat,renameat2:signal=SIGTERM"}, ""},
        InjectedCase{"from_outside_during_a_creation",
                     {"-P", "p5.QM~", "-e", "inject=openat:delay_exit=1500000:when=1"}, "p5.QM~"}),
    CaseName());

struct FolderCase {
    const char *name;
    std::vector<std::string> qmg;  // in a folder holding dog.PIC, cat.QMG and art.png
    std::string fault;              // strace's -e inject= for the calls on the folder
    int status;
    std::string message;            // on standard error; "" for none
    std::vector<std::string> written;  // the files it made
};

std::vector<FolderCase> folder_cases() {
    const std::string unflushed = "written, but its folder could not be flushed to disk: ";
    const std::vector<std::string> pack = {"pack", "dog.PIC"}, unpack = {"unpack", "cat.QMG", "-o", "new.PIC"},
                                   import = {"import", "art.png", "--qmg"};
    return {
        // pack opens the folder twice: to flush the files, then after the renames.
        {"pack_folder_not_opened_for_its_flush", pack, "openat:error=EACCES:when=2", 1,
         "qmg pack: dog.PIC: dog.QMG: " + unflushed + "Permission denied", {"dog.QMG"}},
        {"pack_no_descriptor_left", pack, "openat:error=EMFILE:when=2", 1,
         "dog.QMG: " + unflushed + "Too many open files", {"dog.QMG"}},
        {"pack_folder_flush_fails", pack, "fsync:error=EIO", 1, "dog.QMG: " + unflushed + "Input/output error",
         {"dog.QMG"}},
        {"pack_folder_cannot_be_flushed_at_all", pack, "fsync:error=EINVAL", 0, "", {"dog.QMG"}},
        {"pack_folder_not_opened_before_the_renames", pack, "openat:error=EACCES:when=1", 1,
         "dog.QMG: not all of it reached the disk; nothing was changed", {}},
        // unpack writes in batches as pack does.
        {"unpack_folder_not_opened", unpack, "openat:error=EACCES:when=2", 1,
         "qmg unpack: cat.QMG: new.PIC: " + unflushed + "Permission denied", {"new.PIC"}},
        {"unpack_folder_flush_fails", unpack, "fsync:error=EIO", 1, "new.PIC: " + unflushed + "Input/output error",
         {"new.PIC"}},
        {"unpack_folder_cannot_be_flushed_at_all", unpack, "fsync:error=EINVAL", 0, "", {"new.PIC"}},
        // Both files are written though neither folder flush held.
        {"import_folder_flush_fails", import, "fsync:error=EIO", 1,
         "qmg import: art.png: art.PIC: " + unflushed + "Input/output error; art.QMG: " + unflushed +
             "Input/output error",
         {"art.PIC", "art.QMG"}},
        {"import_folder_not_opened_once", import, "openat:error=EMFILE:when=1", 1,
         "art.PIC: " + unflushed + "Too many open files", {"art.PIC", "art.QMG"}},
    };
}

void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.name; }

class FolderFlush : public testing::TestWithParam<FolderCase> {};

// The rename has put the file in place, but the folder could not be flushed:
// the file stays, the run says so and its status is 1.
TEST_P(FolderFlush, IsReportedWithTheFileInPlace) {
    const FolderCase &c = GetParam();
    ScratchDir scratch;
    scratch.write("dog.PIC", test_picture(4));
    scratch.write("cat.QMG", packed(test_picture(3)));
    test::write_png(scratch.path("art.png"), 64, 40, test::plain_image(64, 40, {200, 40, 40}));
    std::set<std::string> before = names_in(scratch);
    e2e::PtyOptions options;
    options.program = STRACE_PROGRAM;
    options.args = {"-f", "--quiet=all", "-o", "/dev/null", "-P", ".", "-e", "trace=openat,fsync",
                    "-e", "inject=" + c.fault, QMG_PROGRAM};
    options.args.insert(options.args.end(), c.qmg.begin(), c.qmg.end());
    // The leak check of a sanitized build cannot run under ptrace.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.directory = scratch.dir.string();
    e2e::DetachedResult run = e2e::run_detached(options, 60000);
    EXPECT_EQ(run.exit_code, c.status) << run.stderr_text;
    if (c.message.empty())
        EXPECT_EQ(run.stderr_text.find("qmg"), std::string::npos) << run.stderr_text;
    else
        EXPECT_NE(run.stderr_text.find(c.message), std::string::npos) << run.stderr_text;
    // A file in place is done, not failed, though the status is 1.
    if (c.message.find("could not be flushed") != std::string::npos)
        EXPECT_NE(run.stderr_text.find(" 1 of 1 files (1 in a folder not flushed to disk), 0 failed"), std::string::npos)
            << run.stderr_text;
    std::set<std::string> after = before;
    for (const std::string &name : c.written) after.insert(name);
    EXPECT_EQ(names_in(scratch), after);
    if (scratch.exists("dog.QMG")) EXPECT_EQ(scratch.read("dog.QMG"), packed(test_picture(4)));
    if (scratch.exists("new.PIC")) EXPECT_EQ(packed(scratch.read("new.PIC")), scratch.read("cat.QMG"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FolderFlush, testing::ValuesIn(folder_cases()), CaseName());

}  // namespace
