// Pictures that tests at every level pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The second worked example: a literal of three bytes, runs of zeros, two tail
// bytes and a bank of AAh, in the 16,384 bytes that are read.
inline std::vector<uint8_t> second_worked_example() {
    constexpr std::size_t READ_SIZE = 16384;
    std::vector<uint8_t> picture(READ_SIZE, 0);
    picture[7] = 0x01;
    picture[8] = 0x02;
    picture[9] = 0x03;
    picture[8019] = 0x05;
    picture[8020] = 0x01;
    for (std::size_t i = 8199; i <= 16198; ++i) picture[i] = 0xAA;
    return picture;
}
