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
    std::vector<uint8_t> pixels;       // one palette index a pixel, row by row
    std::vector<host::Rgb> palette;    // at most 256 entries
};

// The PNG file of `image`: colour type palette, at the least bit depth that
// holds its indexes. False with libpng's message in `error` if it fails.
bool encode_png(const IndexedImage &image, std::vector<uint8_t> &png, std::string &error);

}  // namespace qmg
