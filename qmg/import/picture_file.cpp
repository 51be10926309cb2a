// Picture files as a paint program writes them: 320x200 pixel values to and from the CGA banks.
#include "qmg/import/picture_file.h"

#include <cstring>

#include "pack/picture_layout.h"
#include "qmg/import/geometry.h"

namespace qmg {

namespace {

constexpr int BYTES_PER_LINE = PICTURE_WIDTH / 4;
constexpr uint8_t BSAVE_MAGIC = 0xFD;
constexpr uint16_t CGA_SEGMENT = 0xB800;
constexpr uint16_t SCREEN_MEMORY_SIZE = 0x4000;

// Even scan lines in bank 0, odd ones in bank 1; the leftmost of a byte's
// four pixels in its top two bits.
std::size_t pixel_byte(int x, int y)
{
    return std::size_t(y % 2 ? BANK1_OFFSET : BANK0_OFFSET) + std::size_t(y / 2) * BYTES_PER_LINE + x / 4;
}
int pixel_shift(int x) { return 6 - 2 * (x % 4); }

}  // namespace

std::vector<uint8_t> make_picture_file(const std::vector<uint8_t> &values, int palette, int background)
{
    std::vector<uint8_t> file(PICTURE_FILE_SIZE, 0);
    const uint8_t header[PICTURE_HEADER_SIZE] = {
        BSAVE_MAGIC, CGA_SEGMENT & 0xFF, CGA_SEGMENT >> 8, 0, 0, SCREEN_MEMORY_SIZE & 0xFF, SCREEN_MEMORY_SIZE >> 8};
    std::memcpy(file.data(), header, sizeof header);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            file[pixel_byte(x, y)] |= uint8_t((values[std::size_t(y) * PICTURE_WIDTH + x] & 3) << pixel_shift(x));
    std::memcpy(&file[SIGNATURE_OFFSET], PICTURE_SIGNATURE, sizeof PICTURE_SIGNATURE - 1);
    file[TAIL_BYTES_OFFSET] = uint8_t(palette);
    file[TAIL_BYTES_OFFSET + 1] = uint8_t(background);
    return file;
}

std::vector<uint8_t> picture_values(const uint8_t *picture)
{
    std::vector<uint8_t> values(std::size_t(PICTURE_WIDTH) * PICTURE_HEIGHT);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            values[std::size_t(y) * PICTURE_WIDTH + x] = (picture[pixel_byte(x, y)] >> pixel_shift(x)) & 3;
    return values;
}

}  // namespace qmg
