// The picture banks the packer's benchmarks pack: runs, noise, a mix, and the finest dither.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench {

constexpr int16_t BANK = 8000;

enum class Bank { BLANK, NOISE, MIXED, DITHER };

struct BankName {
    const char *name;
    Bank kind;
};
inline constexpr BankName BANK_NAMES[] = {
    {"blank", Bank::BLANK}, {"noise", Bank::NOISE}, {"mixed", Bank::MIXED}, {"dither", Bank::DITHER}};

inline bool bank_named(const char *name, Bank *kind)
{
    for (const BankName &b : BANK_NAMES)
        if (std::strcmp(b.name, name) == 0) {
            *kind = b.kind;
            return true;
        }
    return false;
}

// One 8,000-byte bank: all zeros; random bytes; 40 random bytes and 80 of
// one pattern byte in turn, as a drawing with text and filled areas; or
// AAh AAh 55h again and again, the dither that packs into the most units.
inline std::vector<uint8_t> bank(Bank kind)
{
    std::vector<uint8_t> bytes(BANK);
    std::mt19937 random(1);
    for (int i = 0; i < BANK; ++i) {
        switch (kind) {
        case Bank::BLANK: bytes[i] = 0; break;
        case Bank::NOISE: bytes[i] = static_cast<uint8_t>(random()); break;
        case Bank::MIXED: bytes[i] = (i / 40) % 3 == 0 ? static_cast<uint8_t>(random()) : 0x55; break;
        case Bank::DITHER: bytes[i] = i % 3 == 2 ? 0x55 : 0xAA; break;
        }
    }
    return bytes;
}

}  // namespace bench
