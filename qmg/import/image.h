// Decoded images: PNG and JPEG files as 8-bit sRGB pixels with straight alpha.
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

// Reads a PNG or a JPEG, told apart by their first bytes. 16-bit samples are
// rounded to 8 bits, grey becomes RGB, a palette or tRNS becomes RGBA, a JPEG's
// EXIF orientation is applied. Throws ImportError.
Image read_image(const std::string &path);

Image read_png(std::FILE *file);
Image read_jpeg(std::FILE *file);

// Throws ImportError for a size that has no pixels or is over IMAGE_PIXELS_MAX.
void check_image_size(int64_t width, int64_t height);

// The EXIF orientation (1 to 8) in an APP1 marker's data, or 1 when it has none.
int exif_orientation(const uint8_t *data, std::size_t size);

// Turns `image` the way an EXIF orientation says, so that it is shown upright.
void apply_orientation(Image &image, int orientation);

}  // namespace qmg
