// Code page 437 glyphs: the character each of the 256 screen codes shows, as UTF-8.
#include "platform/host/cp437.h"

#include <array>

namespace host {

namespace {

// 00h shows nothing; 20h to 7Eh are ASCII and filled in below.
constexpr char32_t LOW_GLYPHS[0x20] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr char32_t HOUSE = 0x2302;  // 7Fh

constexpr char32_t HIGH_GLYPHS[0x80] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

constexpr char32_t code_point_of(unsigned code) {
    if (code < 0x20) return LOW_GLYPHS[code];
    if (code < 0x7F) return code;
    if (code == 0x7F) return HOUSE;
    return HIGH_GLYPHS[code - 0x80];
}

// Every glyph of the table is in the Basic Multilingual Plane: three bytes at most.
struct Utf8 {
    char bytes[3];
    uint8_t length;
};

constexpr Utf8 encode(char32_t c) {
    if (c < 0x80) return {{char(c), 0, 0}, 1};
    if (c < 0x800) return {{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0}, 2};
    return {{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}, 3};
}

constexpr std::array<Utf8, 256> make_glyphs() {
    std::array<Utf8, 256> glyphs{};
    for (unsigned code = 0; code < 256; ++code) glyphs[code] = encode(code_point_of(code));
    return glyphs;
}

constexpr std::array<Utf8, 256> GLYPHS = make_glyphs();

constexpr char UNREADABLE = '?';

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 character that `lead` begins and the smallest code
// point that needs it (anything below is an overlong form); 0 when `lead`
// begins none.
std::size_t sequence_length(uint8_t lead, char32_t *smallest) {
    if (lead < 0x80) return *smallest = 0, 1;
    if ((lead & 0xE0) == 0xC0) return *smallest = 0x80, 2;
    if ((lead & 0xF0) == 0xE0) return *smallest = 0x800, 3;
    if ((lead & 0xF8) == 0xF0) return *smallest = 0x10000, 4;
    return 0;
}

}  // namespace

std::string_view cp437_glyph(uint8_t code) {
    const Utf8 &glyph = GLYPHS[code];
    return std::string_view(glyph.bytes, glyph.length);
}

char32_t cp437_code_point(uint8_t code) { return code_point_of(code); }

bool cp437_from_code_point(char32_t code_point, uint8_t *code) {
    // Typed text is mostly ASCII; the rest is rare enough for a linear search.
    for (unsigned candidate = 1; candidate < 256; ++candidate) {
        if (code_point_of(candidate) == code_point) {
            *code = uint8_t(candidate);
            return true;
        }
    }
    return false;
}

std::string cp437_to_utf8(std::string_view text) {
    std::string utf8;
    for (char c : text) utf8 += cp437_glyph(uint8_t(c));
    return utf8;
}

bool cp437_from_utf8(std::string_view utf8, std::string *text) {
    text->clear();
    bool whole = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        uint8_t lead = uint8_t(utf8[i]);
        char32_t smallest = 0;
        std::size_t length = sequence_length(lead, &smallest);
        std::size_t have = length == 0 ? 0 : 1;
        while (have > 0 && have < length && i + have < utf8.size() &&
               is_continuation(uint8_t(utf8[i + have])))
            ++have;
        uint8_t code = 0;
        if (length > 0 && have == length) {
            char32_t code_point = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                code_point = code_point << 6 | (uint8_t(utf8[i + k]) & 0x3F);
            // A zero byte ends a name early; an overlong form hides another character.
            bool fits = code_point != 0 && code_point >= smallest && cp437_from_code_point(code_point, &code);
            *text += fits ? char(code) : UNREADABLE;
            whole = whole && fits;
            i += length;
        } else {
            // Each byte of a broken sequence stands for itself.
            std::size_t broken = have == 0 ? 1 : have;
            text->append(broken, UNREADABLE);
            whole = false;
            i += broken;
        }
    }
    return whole;
}

}  // namespace host
