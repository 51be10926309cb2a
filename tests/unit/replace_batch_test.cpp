// Many files replaced at once: each as safe as one replacement, failures kept to their own file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/scratch_dir.h"
#include "platform/host/files/safe_replace.h"

namespace {

using Bytes = std::vector<uint8_t>;
using host::ReplaceResult;

// The listing holds bare names of whatever the folder contains: files, folders and links alike.
// Comparing the whole set therefore catches a leftover temporary file without the test having to
// know its name.
std::set<std::string> names_in(const ScratchDir &scratch) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The struct starts zeroed, so a path that stat cannot reach gives mode 0, which no expected mode
// here equals. stat follows links, so a link would give its target's mode.
mode_t mode_of(const std::string &path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The two targets that must be refused stand between ones that must succeed, so a refusal that
// stopped the batch or shifted the results would show in the entries after it.
TEST(ReplaceBatch, EachFileIsReplacedOrRefusedOnItsOwn) {
    ScratchDir scratch;
    scratch.write("old.QMG", Bytes(100, 0xEE));
    // 0640 is not what a new file gets under the common umask of 022 (0644), so finding it again
    // after the commit shows that it was carried over from the old file.
    chmod(scratch.path("old.QMG").c_str(), 0640);
    std::filesystem::create_directory(scratch.dir / "folder.QMG");
    // The link leads to old.QMG, which the same batch replaces. Writing through the link would
    // leave five 0x44 bytes there instead of the twenty 0x22 bytes expected.
    ASSERT_EQ(symlink("old.QMG", scratch.path("link.QMG").c_str()), 0);

    struct Case {
        std::string name;
        Bytes bytes;
        ReplaceResult result;
    };
    // Sizes and fill bytes differ from case to case, so swapped contents cannot pass. The empty
    // file checks that a size of 0, for which data() may be null, still counts as a replacement.
    const std::vector<Case> cases = {
        {"new.QMG", Bytes(3000, 0x11), ReplaceResult::replaced},
        {"old.QMG", Bytes(20, 0x22), ReplaceResult::replaced},
        {"folder.QMG", Bytes(5, 0x33), ReplaceResult::cannot_create},
        {"link.QMG", Bytes(5, 0x44), ReplaceResult::cannot_create},
        {"empty.QMG", Bytes(), ReplaceResult::replaced},
    };
    host::ReplaceBatch batch;
    // Results come back from commit in the order of these calls, which is what lets the loop below
    // pair results[i] with cases[i].
    for (const Case &c : cases) batch.add(scratch.path(c.name).c_str(), c.bytes.data(), c.bytes.size());
    // Nothing is in place before the commit.
    EXPECT_EQ(scratch.read("old.QMG"), Bytes(100, 0xEE));
    EXPECT_FALSE(scratch.exists("new.QMG"));

    std::vector<ReplaceResult> results = batch.commit();
    // This must stop the test on a mismatch, because the loop below indexes results by the number
    // of cases.
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i], cases[i].result);
        // Refused targets are not read back: one is a folder, and reading the link would give the
        // new contents of old.QMG.
        if (cases[i].result == ReplaceResult::replaced) EXPECT_EQ(scratch.read(cases[i].name), cases[i].bytes);
    }
    EXPECT_EQ(mode_of(scratch.path("old.QMG")), 0640u);
    // is_symlink looks at the entry itself, so it fails if a regular file was renamed over the
    // link.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.dir / "link.QMG"));
    // No temporary file is left.
    EXPECT_EQ(names_in(scratch),
              (std::set<std::string>{"new.QMG", "old.QMG", "folder.QMG", "link.QMG", "empty.QMG"}));
}

TEST(ReplaceBatch, UncommittedFilesLeaveNothingBehind) {
    ScratchDir scratch;
    scratch.write("old.QMG", Bytes(100, 0xEE));
    Bytes bytes(10, 0x55);
    {
        // The inner scope ends the batch without a commit, so its destructor has to do the removal
        // checked after the brace.
        host::ReplaceBatch batch;
        batch.add(scratch.path("old.QMG").c_str(), bytes.data(), bytes.size());
        batch.add(scratch.path("new.QMG").c_str(), bytes.data(), bytes.size());
        // The count shows that add itself makes the temporary file, in the target's own folder,
        // and does not wait for the commit.
        EXPECT_EQ(names_in(scratch).size(), 3u);  // old.QMG and the two temporary files
    }
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"old.QMG"}));
}

// As a signal handler that ends the program would: in a process of its own,
// which then ends.
TEST(ReplaceBatch, OnceTheProcessIsEndingNoTemporaryFileStaysOrIsMade) {
    ScratchDir scratch;
    scratch.write("old.QMG", Bytes(100, 0xEE));
    Bytes bytes(10, 0x55);
    // The child works on the same folder on disk but on its own copy of memory. Its ending state
    // does not reach the parent, where other tests still have files to replace.
    pid_t child = fork();
    if (child == 0) {
        host::ReplaceBatch batch;
        batch.add(scratch.path("old.QMG").c_str(), bytes.data(), bytes.size());
        batch.add(scratch.path("new.QMG").c_str(), bytes.data(), bytes.size());
        bool both_made = names_in(scratch).size() == 3;
        // The batch still holds both entries here. Their files go from under it, and from this
        // call on the process makes no new ones, which the third add checks.
        host::remove_pending_temp_file();
        bool removed = names_in(scratch) == std::set<std::string>{"old.QMG"};
        batch.add(scratch.path("third.QMG").c_str(), bytes.data(), bytes.size());
        bool none_made = names_in(scratch) == std::set<std::string>{"old.QMG"};
        std::vector<ReplaceResult> results = batch.commit();
        // The first two entries had their temporary files and lost them, so their commit fails as
        // a write. The third got none, so it reports the same as a target that cannot be created.
        bool failed = results == std::vector<ReplaceResult>{ReplaceResult::write_failed, ReplaceResult::write_failed,
                                                             ReplaceResult::cannot_create};
        // Assertions in the child would not count in the parent, so each check gets its own bit:
        // removal and results both wrong give 2 | 8 = 10. _exit runs no destructors, so the
        // child's copies of the batch and the folder object do no cleaning that could hide a
        // leftover.
        _exit((both_made ? 0 : 1) | (removed ? 0 : 2) | (none_made ? 0 : 4) | (failed ? 0 : 8));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not made, 2: not removed, 4: made while ending, 8: results";
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"old.QMG"}));
    EXPECT_EQ(scratch.read("old.QMG"), Bytes(100, 0xEE));
}

// One file's temporary name is never another's target, whichever comes first:
// each target ends up with its own bytes and nothing else is left.
TEST(ReplaceBatch, NoTemporaryNameIsAnotherFilesTarget) {
    struct Case {
        const char *what;
        std::vector<std::string> targets;  // "./" spells the folder another way
        std::vector<std::string> before;   // files already there
    };
    // The temporary name is the target's with its last character turned into the mark, then the
    // same with a number added: a.QMG gives a.QM~, then a.QM~1. The targets are chosen to collide
    // with those names in both orders of adding.
    const Case cases[] = {
        {"a name ending in the mark first", {"a.QM~", "a.QMG"}, {}},
        {"a name ending in the mark second", {"a.QMG", "a.QM~"}, {}},
        {"the second temporary name too", {"a.QMG", "a.QM~", "a.QM~1"}, {}},
        {"the chain the other way", {"a.QM~1", "a.QM~", "a.QMG"}, {}},
        {"in another case", {"a.qm~", "a.QMG"}, {}},
        {"the folder spelled two ways", {"./a.QM~", "a.QMG"}, {}},
        {"an older file of the mark's name", {"a.QMG", "a.QM~"}, {"a.QM~"}},
        {"both there before", {"a.QM~", "a.QMG"}, {"a.QM~", "a.QMG"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::set<std::string> expected;
        for (const std::string &name : c.before) {
            // Seven bytes of 0xEE match no new content, which starts at ten bytes, so an old file
            // left in place is noticed.
            scratch.write(name, Bytes(7, 0xEE));
            expected.insert(name);
        }
        host::ReplaceBatch batch;
        // Sizes differ, so that a file renamed over another shows.
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            // Target 1 gets 11 bytes of value 2. The buffer is gone at the end of this turn,
            // before the commit, so add must have taken the contents by the time it returns.
            Bytes bytes(10 + i, uint8_t(i + 1));
            batch.add(scratch.path(c.targets[i]).c_str(), bytes.data(), bytes.size());
        }
        std::vector<ReplaceResult> results = batch.commit();
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            SCOPED_TRACE(c.targets[i]);
            EXPECT_EQ(results[i], ReplaceResult::replaced);
            EXPECT_EQ(scratch.read(c.targets[i]), Bytes(10 + i, uint8_t(i + 1)));
            // The folder listing gives plain names, so "./a.QM~" has to be expected as "a.QM~". A
            // target that was there before is already in the set and adds nothing.
            expected.insert(std::filesystem::path(c.targets[i]).filename().string());
        }
        EXPECT_EQ(names_in(scratch), expected);
    }
}

}  // namespace
