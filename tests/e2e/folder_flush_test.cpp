// build/quimp when the folder of its written file cannot be flushed: faults injected with strace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pictures.h"
#include "common/scratch_dir.h"
#include "harness/pty_session.h"
#include "pack/picture_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FolderCase {
    const char *what;
    std::string fault;  // strace's -e inject= for the calls on the folder ("."), opened once
    int status;
    std::string line;   // on standard error; "" for none
};

const std::string UNFLUSHED = "quimp: 'cat.QMG' is written, but its folder could not be flushed to disk: ";

// The screen says "Done" as the file is written; afterwards a line says what
// went wrong, and the status tells a script.
TEST(FolderFlushE2E, AFolderNotFlushedIsSaidAfterTheScreen) {
    const FolderCase cases[] = {
        {"the folder cannot be opened", "openat:error=EACCES", 1, UNFLUSHED + "Permission denied\n"},
        {"no descriptor is left", "openat:error=EMFILE", 1, UNFLUSHED + "Too many open files\n"},
        {"the flush fails", "fsync:error=EIO", 1, UNFLUSHED + "Input/output error\n"},
        {"a file system that cannot flush a folder", "fsync:error=EINVAL", 0, ""},
    };
    Bytes picture = second_worked_example();
    Bytes packed(PACKED_FILE_MAX);
    packed.resize(pack_picture(picture.data(), packed.data()));
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        scratch.write("cat.pic", picture);
        e2e::PtyOptions options;
        options.args = {"-f", "--quiet=all", "-o", "/dev/null", "-P", ".", "-e", "trace=openat,fsync",
                        "-e", "inject=" + c.fault, options.program};
        options.program = STRACE_PROGRAM;
        options.directory = scratch.dir.string();
        options.capture_stderr = true;
        // The leak check of a sanitized build cannot run under ptrace.
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        session.send("cat.pic\r");
        ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
        EXPECT_TRUE(session.screen().contains("Done!!!")) << session.screen().dump();
        EXPECT_EQ(session.exit_code(), c.status);
        EXPECT_EQ(session.stderr_text(), c.line);
        EXPECT_EQ(scratch.read("cat.QMG"), packed);
    }
}

}  // namespace
