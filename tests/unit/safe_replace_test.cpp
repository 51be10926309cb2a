// The safe replacement of a file on Linux: what is on disk after each way it can go.
#include "platform/host/files/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using host::ReplaceResult;

// A file that cannot be opened reads as "", the same as an empty one. Links are followed, so
// reading a link target gives the contents of the file behind it.
std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when this returns. An existing file is truncated first.
void write_text(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Entries are named without being followed, so a link that leads nowhere is listed too.
std::set<std::string> listing(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct ReplaceCase {
    const char *what;
    std::string target;
    // It runs after the current folder has been changed, which is why the cases can use plain
    // relative names.
    std::function<void()> prepare;  // in the case's own folder
    rlim_t file_size_limit;         // 0: none
    ReplaceResult result;
    std::string target_holds;  // what the target reads afterwards; "": not read
};

// The array has 14 bytes with its terminating zero, hence the sizeof minus 1 where the 13
// characters are to be written.
constexpr char NEW_BYTES[] = "the new bytes";

TEST(SafeReplace, OnlyTheTargetEverChanges) {
    // Some cases capture this by reference, so it has to outlive the table.
    auto old_target = [] { write_text("out.QMG", "old"); };
    const ReplaceCase cases[] = {
        {"a new file", "out.QMG", [] {}, 0, ReplaceResult::replaced, NEW_BYTES},
        {"an old file replaced", "out.QMG", old_target, 0, ReplaceResult::replaced, NEW_BYTES},
        {"the temporary names in use are passed over", "out.QMG",
         [&] {
             // A file, a folder and a dangling link each occupy a name, and out.QM~3 is the first
             // one free. The link is the delicate one: an open that followed it would create
             // "nowhere", which the listing would then show.
             old_target();
             write_text("out.QM~", "mine");
             fs::create_directory("out.QM~1");
             fs::create_symlink("nowhere", "out.QM~2");
         },
         0, ReplaceResult::replaced, NEW_BYTES},
        {"every temporary name in use", "out.QMG",
         [&] {
             old_target();
             write_text("out.QM~", "");
             // With out.QM~ and the numbers 1 to 99, a hundred names are taken. The expected
             // refusal means that the search ends there instead of going on to 100.
             for (int i = 1; i < 100; ++i) write_text("out.QM~" + std::to_string(i), "");
         },
         0, ReplaceResult::cannot_create, "old"},
        {"a target ending in the mark is not its own temporary file", "notes~", [] { write_text("notes~", "old"); },
         0, ReplaceResult::replaced, NEW_BYTES},
        {"a folder as the target", "out.QMG", [] { fs::create_directory("out.QMG"); }, 0,
         ReplaceResult::cannot_create, ""},
        {"a link as the target", "out.QMG",
         [] {
             // The contents are read through the link, so "old" shows that the file behind it was
             // not written either.
             write_text("real", "old");
             fs::create_symlink("real", "out.QMG");
         },
         0, ReplaceResult::cannot_create, "old"},
        {"a FIFO as the target", "out.QMG", [] { mkfifo("out.QMG", 0644); }, 0, ReplaceResult::cannot_create,
         ""},
        {"a name ending in a slash", "out/", [] {}, 0, ReplaceResult::cannot_create, ""},
        {"an empty name", "", [] {}, 0, ReplaceResult::cannot_create, ""},
        {"a full disk", "out.QMG", old_target, 5, ReplaceResult::write_failed, "old"},
    };
    // The current folder belongs to the whole process, so it is put back after each case for the
    // tests that follow.
    fs::path home = fs::current_path();
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        // mkdtemp writes the generated name over the X's, so each turn needs a fresh array.
        char pattern[] = "/tmp/quimp-replace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fs::path dir = pattern;
        fs::current_path(dir);
        c.prepare();
        // Afterwards: what was there, and the target if it was made.
        std::set<std::string> left = listing(dir);
        // The listing was taken before the replacement. Inserting a target that already existed
        // changes nothing, so one rule serves both new and old files.
        if (c.result == ReplaceResult::replaced) left.insert(c.target);
        ReplaceResult result;
        if (c.file_size_limit) {
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored the write fails with an error instead, much as on a full disk: at a
            // limit of 5 the 13 bytes cannot all be written.
            auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise
            // the soft one again.
            limit.rlim_cur = c.file_size_limit;
            setrlimit(RLIMIT_FSIZE, &limit);
            result = host::replace_file(c.target.c_str(), NEW_BYTES, sizeof NEW_BYTES - 1);
            // The limit applies to the whole process, so it is lifted before any check runs that
            // might write to a log file. The signal stays ignored until the limit is gone.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, old_handler);
        } else {
            result = host::replace_file(c.target.c_str(), NEW_BYTES, sizeof NEW_BYTES - 1);
        }
        EXPECT_EQ(int(result), int(c.result));
        EXPECT_EQ(listing(dir), left) << "no temporary file stays, nothing else changes";
        if (!c.target_holds.empty()) EXPECT_EQ(read_text(c.target), c.target_holds);
        // The relative reads above need the case's folder, so it is left only now, just before it
        // is removed.
        fs::current_path(home);
        fs::remove_all(dir);
    }
}

TEST(SafeReplace, AReplacedFileKeepsItsModeANewOneTakesTheUmask) {
    char pattern[] = "/tmp/quimp-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    // The two files must come out differently under this umask. A new file gets 0666 without 027,
    // which is 0640. The old file's 0604 would shrink to 0600 if the umask were applied to it, so
    // its mode has to be set on the new file explicitly.
    mode_t saved_umask = umask(027);
    fs::path kept = dir / "kept.QMG";
    write_text(kept, "old");
    chmod(kept.c_str(), 0604);
    // A length of 3 takes just "the" from the array, so the size passed in decides, not the
    // terminating zero.
    EXPECT_EQ(host::replace_file(kept.c_str(), NEW_BYTES, 3), ReplaceResult::replaced);
    fs::path fresh = dir / "fresh.QMG";
    EXPECT_EQ(host::replace_file(fresh.c_str(), NEW_BYTES, 3), ReplaceResult::replaced);
    // The umask is restored before the assertions that can leave the test early, so that later
    // tests do not inherit it.
    umask(saved_umask);
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_text(kept), "the");
    fs::remove_all(dir);
}

// The exit status of `run` in a child process, as `uid` when that is not
// who we are (root only). The process ends after remove_pending_temp_file.
int in_child(const std::function<int()> &run, uid_t uid = geteuid()) {
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first, since a process that has given up root may no longer
        // change it. A failure exits with 100, which a caller sees as a result it did not expect.
        if (uid != geteuid() && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(100);
        _exit(run());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 lies outside the range of exit statuses, 0 to 255, so a child that died of a signal
    // cannot pass for a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SafeReplace, NoTemporaryFileToRemoveOutsideAReplacement) {
    char pattern[] = "/tmp/quimp-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    fs::path target = dir / "out.QMG";
    // This runs in a child because remove_pending_temp_file puts the process into its ending
    // state, after which no temporary file is made and later tests could replace nothing.
    EXPECT_EQ(in_child([&] {
                  int result = int(host::replace_file(target.c_str(), NEW_BYTES, 3));
                  // The name of the finished replacement's temporary file is taken again.
                  write_text(dir / "out.QM~", "somebody's");
                  // A finished replacement must have forgotten its temporary name. If it were
                  // still remembered, this call would delete the file that now has that name.
                  host::remove_pending_temp_file();
                  return result;
              }),
              int(ReplaceResult::replaced));
    EXPECT_EQ(read_text(dir / "out.QM~"), "somebody's");
    fs::remove_all(dir);
}

// Read-only is what the mode bits say: root, who may write anything, leaves a
// file that nobody may write as it is; anyone else goes by their own access.
TEST(SafeReplace, AFileNobodyMayWriteIsReadOnlyForRootToo) {
    constexpr uid_t NOBODY = 65534;
    struct ModeCase {
        mode_t mode;
        ReplaceResult as_root, as_owner;
    };
    const ReplaceResult replaced = ReplaceResult::replaced, refused = ReplaceResult::cannot_create;
    // For root any write bit will do: 0464 has the group's, so root replaces the file while its
    // owner, who has only read access, is refused. 0444 has none and is refused to both. 0200
    // shows that the old file need not be readable to be replaced.
    const ModeCase cases[] = {
        {0444, refused, refused},  {0400, refused, refused},   {0000, refused, refused},
        {0555, refused, refused},  {0644, replaced, replaced}, {0200, replaced, replaced},
        {0464, replaced, refused}, {0446, replaced, refused},
    };
    const bool root = geteuid() == 0;
    for (const ModeCase &c : cases) {
        for (bool as_root : {true, false}) {
            // Without root the first half of each case cannot be run. The second still can, with
            // the current user as the owner.
            if (as_root && !root) continue;
            // The mode appears in decimal in the trace: 0444 reads as 292.
            SCOPED_TRACE(std::to_string(c.mode) + (as_root ? " as root" : " as the owner"));
            char pattern[] = "/tmp/quimp-replace-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            fs::path dir = pattern;
            fs::path target = dir / "r.QMG";
            write_text(target, "old");
            // The mode is set after the contents are written, since an ordinary owner could not
            // open a read-only file for writing afterwards.
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
            uid_t owner = geteuid();
            if (!as_root && root) {
                // The owner is an ordinary user, in a folder of its own.
                owner = NOBODY;
                // mkdtemp gives the folder to its creator with mode 0700, so another user could
                // neither enter it nor make a temporary file there.
                ASSERT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0);
                ASSERT_EQ(chown(target.c_str(), NOBODY, NOBODY), 0);
            }
            ReplaceResult expected = as_root ? c.as_root : c.as_owner;
            EXPECT_EQ(in_child([&] { return int(host::replace_file(target.c_str(), NEW_BYTES, 3)); }, owner),
                      int(expected));
            EXPECT_EQ(read_text(target), expected == replaced ? "the" : "old");
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            // This holds on both paths: a refused file is untouched, and a replacement takes over
            // the mode of the file it replaces.
            EXPECT_EQ(st.st_mode & 0777, c.mode);
            EXPECT_EQ(listing(dir), std::set<std::string>{"r.QMG"});
            fs::remove_all(dir);
        }
    }
}

}  // namespace
