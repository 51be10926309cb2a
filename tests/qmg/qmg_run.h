// Running build/qmg in a scratch directory, and the pictures its tests feed it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "harness/pty_session.h"

using Bytes = std::vector<uint8_t>;

struct QmgResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// build/qmg with `args`, in `scratch`'s directory, with no terminal.
inline QmgResult run_qmg(const ScratchDir &scratch, const std::vector<std::string> &args) {
    e2e::PtyOptions options;
    options.program = QMG_PROGRAM;
    options.args = args;
    options.directory = scratch.dir.string();
    e2e::DetachedResult result = e2e::run_detached(options, 60000);
    return {result.timed_out ? -1 : result.exit_code, result.stdout_text, result.stderr_text};
}

// build/qmg with `args` as a shell runs it with `redirections` (">/dev/full", "2>&1").
inline QmgResult run_qmg_redirected(const ScratchDir &scratch, const std::vector<std::string> &args,
                                    const std::string &redirections) {
    e2e::PtyOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" \"$@\" " + redirections, QMG_PROGRAM};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.directory = scratch.dir.string();
    e2e::DetachedResult result = e2e::run_detached(options, 60000);
    return {result.timed_out ? -1 : result.exit_code, result.stdout_text, result.stderr_text};
}

// A table case's name as a GoogleTest name: its `name` with '_' for each
// character other than a letter or digit.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

// A 16,391-byte picture file with a BSAVE header, pixels from `seed` (0: all
// zero) and the given palette and background bytes.
inline Bytes test_picture(uint32_t seed, uint8_t palette = 1, uint8_t background = 0) {
    Bytes picture(16391, 0);
    const uint8_t header[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
    std::copy(header, header + 7, picture.begin());
    uint32_t state = seed;
    for (std::size_t i = 7; seed != 0 && i < picture.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Runs as well as noise: some stretches repeat one byte.
        picture[i] = (state >> 28) < 6 ? picture[i - 1] : static_cast<uint8_t>(state >> 16);
    }
    picture[8019] = palette;
    picture[8020] = background;
    return picture;
}

// The names of everything in `scratch`'s directory.
inline std::set<std::string> names_in(const ScratchDir &scratch) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.dir))
        names.insert(entry.path().filename().string());
    return names;
}

// qmg with `args` on one thread in `one` and on eight in `eight`, both holding
// the same input files: both must leave the same files.
inline void expect_same_files_on_one_and_eight_threads(const ScratchDir &one, const ScratchDir &eight,
                                                       const std::vector<std::string> &args) {
    std::vector<std::string> args_one = args, args_eight = args;
    args_one.insert(args_one.end(), {"-j", "1"});
    args_eight.insert(args_eight.end(), {"-j", "8"});
    ASSERT_EQ(run_qmg(one, args_one).exit_code, 0);
    ASSERT_EQ(run_qmg(eight, args_eight).exit_code, 0);
    ASSERT_EQ(names_in(one), names_in(eight));
    for (const std::string &name : names_in(one)) EXPECT_EQ(one.read(name), eight.read(name)) << name;
}
