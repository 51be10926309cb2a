// FAT12 floppy images of 360 KiB: made with chosen files (and a full disk), read back after DOS has used them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dostest {

enum : uint8_t {
    FAT_READ_ONLY = 0x01,
};

struct FloppyFile {
    std::string name;  // 8.3, upper case: "PIC.PIC"
    std::string data;
    uint8_t attributes = 0;
};

// The files in the root directory, one behind the other. With
// `free_clusters` 0 or more, a last file FILL.BIN takes every cluster but
// that many (of 1,024 bytes each).
std::string make_floppy(const std::vector<FloppyFile> &files, int free_clusters = -1);

// The live entries of the root directory, with their contents.
std::vector<FloppyFile> read_floppy(const std::string &image);

}  // namespace dostest
