// Picture files as a paint program writes them: 320x200 pixel values to and from the CGA banks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qmg {

// The BSAVE header for 16,384 bytes and the screen memory behind it.
constexpr std::size_t PICTURE_FILE_SIZE = 7 + 16384;
// Where PC Paint 1.x puts its signature, in the unshown bytes after the even scan lines.
constexpr std::size_t SIGNATURE_OFFSET = 8007;
constexpr char PICTURE_SIGNATURE[] = "PCPaint V1.0";

// A whole picture file of `values` (320x200, 0 to 3), with its palette and background.
std::vector<uint8_t> make_picture_file(const std::vector<uint8_t> &values, int palette, int background);

// The 320x200 pixel values of a picture's screen memory (at least its first 16,384 bytes).
std::vector<uint8_t> picture_values(const uint8_t *picture);

}  // namespace qmg
