// Pictures from pixel values: the CGA banks filled, and the file as a paint program writes it.
#include "pictures/picture_file.h"

#include <algorithm>

namespace qmg {

Picture picture_of_values(const std::vector<uint8_t> &values, int palette, int background)
{
    Picture picture;
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            // Bank y % 2, 80 bytes a line, the leftmost pixel in the top two bits.
            uint8_t &byte = picture.banks[(y % 2) * BANK_SIZE + (y / 2) * (PICTURE_WIDTH / 4) + x / 4];
            byte = uint8_t(byte | (values[std::size_t(y) * PICTURE_WIDTH + x] & 3) << (6 - 2 * (x % 4)));
        }
    picture.palette = uint8_t(palette);
    picture.background = uint8_t(background);
    return picture;
}

std::vector<uint8_t> picture_values(const Picture &picture)
{
    std::vector<uint8_t> values(std::size_t(PICTURE_WIDTH) * PICTURE_HEIGHT);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) values[std::size_t(y) * PICTURE_WIDTH + x] = uint8_t(picture.pixel(x, y));
    return values;
}

std::vector<uint8_t> painted_picture_file(const Picture &picture)
{
    std::vector<uint8_t> file = picture_file_bytes(picture);
    std::copy_n(PICTURE_SIGNATURE, sizeof PICTURE_SIGNATURE - 1, file.begin() + SIGNATURE_OFFSET);
    return file;
}

}  // namespace qmg
