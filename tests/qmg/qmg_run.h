// Running build/qmg in a scratch directory, and the pictures its tests feed it.
#pragma once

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
