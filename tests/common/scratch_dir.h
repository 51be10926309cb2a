// A directory of its own for a test, removed afterwards, with whole-file reads and writes.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Creates a uniquely named directory under the system's temporary directory and deletes it with
// all its contents on destruction, so the object must outlive any use of its paths. It cannot be
// copied: the first copy destroyed would remove the directory the other still uses.
struct ScratchDir {
    std::filesystem::path dir;

    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quimp-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
        dir = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // With an error_code, a failed removal is reported there and not thrown out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path(const std::string &name) const { return (dir / name).string(); }
    void write(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> read(const std::string &name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(dir / name); }
};
