// Picture files for the DOS tests: the worked examples and pictures made of runs, literals, the largest banks, random bytes.
#pragma once

#include <cstdint>
#include <string>

namespace dostest {

constexpr std::size_t PICTURE_READ_SIZE = 16384;
constexpr std::size_t BANK_SIZE = 8000;
constexpr std::size_t BANK0_OFFSET = 7;
constexpr std::size_t BANK1_OFFSET = 8199;

// 16,384 bytes of `value`.
std::string plain_picture(char value = 0);
// Both banks set by `bank(index)` for index 0 to 7,999; the rest zero.
std::string picture_of_banks(uint8_t (*bank0)(std::size_t), uint8_t (*bank1)(std::size_t));
// Bytes from a fixed generator: the same for every seed on every run.
std::string random_bytes(std::size_t size, uint32_t seed, uint8_t alphabet = 0);

}  // namespace dostest
