// Images as pixels: 8-bit sRGB with straight alpha, however they were decoded.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmg {

// Why an image could not be imported; the text names no file, the caller adds it.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Larger images are refused before any pixel is read, so memory stays bounded:
// the whole image is held, 4 bytes a pixel (twice over while an EXIF rotation is applied).
constexpr int64_t IMAGE_PIXELS_MAX = 50'000'000;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, R G B A, alpha not premultiplied
};

// Throws ImportError for a size that has no pixels or is over IMAGE_PIXELS_MAX.
void check_image_size(int64_t width, int64_t height);

}  // namespace qmg
