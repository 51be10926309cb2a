// Pictures in memory: the two banks of CGA memory and the two tail bytes
// (palette number, background), decoded and checked from a .PIC's or a .QMG's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "platform/host/cga_palette.h"

namespace qmg {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
// The picture file unpack writes: a BSAVE header, then all 16 KiB of CGA memory.
constexpr std::size_t PICTURE_FILE_SIZE = 7 + 16384;

struct Picture {
    std::array<uint8_t, 2 * BANK_SIZE> banks{};  // bank 0 (even lines), then bank 1 (odd lines)
    uint8_t palette = 0;                         // picture file offset 8,019
    uint8_t background = 0;                      // picture file offset 8,020

    // The 80 bytes of line y: in bank y % 2, four pixels a byte, the leftmost
    // in its top two bits.
    const uint8_t *line(int y) const { return banks.data() + (y % 2) * BANK_SIZE + (y / 2) * 80; }
    // The colour number 0-3 of a pixel.
    int pixel(int x, int y) const { return (line(y)[x / 4] >> (6 - 2 * (x % 4))) & 3; }
};

// The four colours a picture is shown in: its palette number's set (set 2 for
// a number outside 0-5) with colour 0 replaced by the background (low four
// bits: an index into the 16 CGA colours).
std::array<host::Rgb, 4> picture_colours(uint8_t palette, uint8_t background);
// The same four as indexes into the 16 CGA colours.
std::array<int, 4> picture_colour_indexes(uint8_t palette, uint8_t background);

// The first byte of a BSAVE file, such as a picture of CGA memory.
constexpr uint8_t BSAVE_MARK = 0xFD;

// A file's first bytes and its true size.
struct FileBytes {
    std::vector<uint8_t> bytes;  // at most the limit read_file was given
    uint64_t size = 0;
};

// Enough of any file to decode or check it: all of a packed picture, all that is read of a picture.
constexpr std::size_t READ_LIMIT = 65536;

// Where a file first goes wrong.
struct Fault {
    uint64_t offset;
    std::string what;
};

enum class FileKind { picture, packed, neither };
// What a file is by its bytes: packed when its first word could be its
// file_length (the file's size, or a size a packed file has, with a printable
// notice behind it), a picture when it begins with the BSAVE mark of CGA
// memory, else neither.
FileKind kind_by_bytes(const FileBytes &file);
// .PIC or .QMG (any case) by name, so that check can say where a damaged one
// goes wrong; otherwise by its bytes.
FileKind file_kind(const std::string &path, const FileBytes &file);

// The picture in a packed picture file: a fault where its header or a bank
// cannot be decoded. `end` gets the offset behind packed bank 1.
std::optional<Fault> decode_packed(const FileBytes &file, Picture &picture, std::size_t *end = nullptr);
// The picture in a picture file: at least the 16,384 bytes quimp reads.
std::optional<Fault> decode_picture_file(const FileBytes &file, Picture &picture);

// Every rule of each layout, in the order of the file's bytes.
std::optional<Fault> check_packed(const FileBytes &file);
std::optional<Fault> check_picture_file(const FileBytes &file);

// The picture file of PICTURE_FILE_SIZE bytes that packs to `picture`'s packed picture.
std::vector<uint8_t> picture_file_bytes(const Picture &picture);

}  // namespace qmg
