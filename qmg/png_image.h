// Indexed PNG images, made in memory with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal/colours.h"

namespace qmg {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bit_depth = 8;                 // 1, 2, 4 or 8 bits a palette index
    // Row by row, each row in whole bytes: the indexes packed leftmost pixel
    // first in the high bits, as PNG (and CGA memory) holds them.
    std::vector<uint8_t> pixels;
    std::vector<host::Rgb> palette;    // at most 2 to the bit depth entries
};

// The PNG file of `image`: colour type palette, at its bit depth. False with
// libpng's message in `error` if it fails.
bool encode_png(const IndexedImage &image, std::vector<uint8_t> &png, std::string &error);

}  // namespace qmg
