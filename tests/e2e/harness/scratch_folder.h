// A folder of its own for one end-to-end run, removed afterwards, with the worked example picture on request.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/pictures.h"

namespace e2e {

// Creates a uniquely named directory under the system's temporary directory and removes it with
// everything inside when the object goes, so it must outlive any program working there. It cannot
// be copied, as two owners would each remove the same directory.
struct ScratchFolder {
    std::filesystem::path dir;
    explicit ScratchFolder(const std::string &prefix = "quimp-e2e") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, hence the writable string.
        dir = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    void write_picture(const std::string &name) const {
        std::vector<uint8_t> bytes = second_worked_example();
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            out.insert(entry.path().filename().string());
        return out;
    }
};

}  // namespace e2e
