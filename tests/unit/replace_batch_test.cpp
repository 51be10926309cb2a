// Many files replaced at once: each as safe as one replacement, failures kept to their own file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/scratch_dir.h"
#include "platform/host/files/safe_replace.h"

namespace {

using Bytes = std::vector<uint8_t>;
using host::ReplaceResult;

std::set<std::string> names_in(const ScratchDir &scratch) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.dir))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t mode_of(const std::string &path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(ReplaceBatch, EachFileIsReplacedOrRefusedOnItsOwn) {
    ScratchDir scratch;
    scratch.write("old.QMG", Bytes(100, 0xEE));
    chmod(scratch.path("old.QMG").c_str(), 0640);
    std::filesystem::create_directory(scratch.dir / "folder.QMG");
    ASSERT_EQ(symlink("old.QMG", scratch.path("link.QMG").c_str()), 0);

    struct Case {
        std::string name;
        Bytes bytes;
        ReplaceResult result;
    };
    const std::vector<Case> cases = {
        {"new.QMG", Bytes(3000, 0x11), ReplaceResult::replaced},
        {"old.QMG", Bytes(20, 0x22), ReplaceResult::replaced},
        {"folder.QMG", Bytes(5, 0x33), ReplaceResult::cannot_create},
        {"link.QMG", Bytes(5, 0x44), ReplaceResult::cannot_create},
        {"empty.QMG", Bytes(), ReplaceResult::replaced},
    };
    host::ReplaceBatch batch;
    for (const Case &c : cases) batch.add(scratch.path(c.name).c_str(), c.bytes.data(), c.bytes.size());
    // Nothing is in place before the commit.
    EXPECT_EQ(scratch.read("old.QMG"), Bytes(100, 0xEE));
    EXPECT_FALSE(scratch.exists("new.QMG"));

    std::vector<ReplaceResult> results = batch.commit();
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i], cases[i].result);
        if (cases[i].result == ReplaceResult::replaced) EXPECT_EQ(scratch.read(cases[i].name), cases[i].bytes);
    }
    EXPECT_EQ(mode_of(scratch.path("old.QMG")), 0640u);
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
        host::ReplaceBatch batch;
        batch.add(scratch.path("old.QMG").c_str(), bytes.data(), bytes.size());
        batch.add(scratch.path("new.QMG").c_str(), bytes.data(), bytes.size());
        EXPECT_EQ(names_in(scratch).size(), 3u);  // old.QMG and the two temporary files
        // As a signal handler that ends the program would.
        host::remove_pending_temp_file();
        EXPECT_EQ(names_in(scratch), (std::set<std::string>{"old.QMG"}));
        batch.add(scratch.path("third.QMG").c_str(), bytes.data(), bytes.size());
    }
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"old.QMG"}));
    EXPECT_EQ(scratch.read("old.QMG"), Bytes(100, 0xEE));
}

}  // namespace
