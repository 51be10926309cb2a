// Image files: PNG and JPEG files decoded into images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pictures/image.h"

namespace qmg {

// Reads a PNG or a JPEG, told apart by their first bytes. 16-bit samples are
// rounded to 8 bits, grey becomes RGB, a palette or tRNS becomes RGBA, a JPEG's
// EXIF orientation is applied. Throws ImportError.
Image read_image(const std::string &path);

Image read_png(std::FILE *file);
Image read_jpeg(std::FILE *file);

// The EXIF orientation (1 to 8) in an APP1 marker's data, or 1 when it has none.
int exif_orientation(const uint8_t *data, std::size_t size);

// Turns `image` the way an EXIF orientation says, so that it is shown upright.
void apply_orientation(Image &image, int orientation);

}  // namespace qmg
