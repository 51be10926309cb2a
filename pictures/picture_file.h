// Pictures from pixel values: the CGA banks filled, and the file as a paint program writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/picture.h"

namespace qmg {

// Where PC Paint 1.x puts its signature, in the unshown bytes after the even scan lines.
constexpr std::size_t SIGNATURE_OFFSET = 8007;
constexpr char PICTURE_SIGNATURE[] = "PCPaint V1.0";

// `values`: 320x200 pixel values 0 to 3, rows top to bottom.
Picture picture_of_values(const std::vector<uint8_t> &values, int palette, int background);
std::vector<uint8_t> picture_values(const Picture &picture);

// The whole picture file, signature included.
std::vector<uint8_t> painted_picture_file(const Picture &picture);

}  // namespace qmg
