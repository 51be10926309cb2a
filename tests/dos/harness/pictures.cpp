// Picture files for the DOS tests: banks laid out at their file offsets, and a fixed random generator.
#include "harness/pictures.h"

namespace dostest {

std::string plain_picture(char value)
{
    return std::string(PICTURE_READ_SIZE, value);
}

std::string picture_of_banks(uint8_t (*bank0)(std::size_t), uint8_t (*bank1)(std::size_t))
{
    std::string picture = plain_picture();
    for (std::size_t i = 0; i < BANK_SIZE; ++i) {
        picture[BANK0_OFFSET + i] = static_cast<char>(bank0(i));
        picture[BANK1_OFFSET + i] = static_cast<char>(bank1(i));
    }
    return picture;
}

std::string random_bytes(std::size_t size, uint32_t seed, uint8_t alphabet)
{
    // A linear congruential generator: no library's sequence to change under us.
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        uint8_t value = static_cast<uint8_t>(state >> 24);
        byte = static_cast<char>(alphabet == 0 ? value : value % alphabet);
    }
    return bytes;
}

}  // namespace dostest
