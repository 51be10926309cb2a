// The picture banks the packer's benchmarks pack: runs, noise, a mix, and the finest dither.
// Freestanding, so that the 32-bit build of the packer's instruction count takes it too.
#pragma once

#include <stdint.h>

namespace bench {

constexpr int16_t BANK = 8000;

enum class Bank { BLANK, NOISE, MIXED, DITHER };

struct BankName {
    const char *name;
    Bank kind;
};
inline constexpr BankName BANK_NAMES[] = {
    {"blank", Bank::BLANK}, {"noise", Bank::NOISE}, {"mixed", Bank::MIXED}, {"dither", Bank::DITHER}};

inline bool same_text(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

inline bool bank_named(const char *name, Bank *kind)
{
    for (const BankName &b : BANK_NAMES)
        if (same_text(b.name, name)) {
            *kind = b.kind;
            return true;
        }
    return false;
}

// One 8,000-byte bank into `bytes`: all zeros; random bytes; 40 random bytes
// and 80 of one pattern byte in turn, as a drawing with text and filled
// areas; or AAh AAh 55h again and again, the dither that packs into the most
// units. The random bytes are the same on every build.
inline void fill_bank(Bank kind, uint8_t *bytes)
{
    uint32_t state = 1;
    for (int i = 0; i < BANK; ++i) {
        state = state * 1103515245u + 12345u;
        uint8_t random = static_cast<uint8_t>(state >> 16);
        switch (kind) {
        case Bank::BLANK: bytes[i] = 0; break;
        case Bank::NOISE: bytes[i] = random; break;
        case Bank::MIXED: bytes[i] = (i / 40) % 3 == 0 ? random : 0x55; break;
        case Bank::DITHER: bytes[i] = i % 3 == 2 ? 0x55 : 0xAA; break;
        }
    }
}

}  // namespace bench
