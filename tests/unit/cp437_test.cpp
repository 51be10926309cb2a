// Tests of the code page 437 glyph table: sample glyphs, no control code ever, one code per glyph.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/cp437.h"

namespace {

TEST(Cp437, CodesShowTheirGlyphs) {
    struct Row {
        const char *what;
        uint8_t code;
        const char *glyph;
    };
    const Row rows[] = {
        {"00h is blank", 0x00, " "},
        {"smiling face", 0x01, "☺"},
        {"bell code is a bullet", 0x07, "•"},
        {"backspace code", 0x08, "◘"},
        {"tab code", 0x09, "○"},
        {"line feed code", 0x0A, "◙"},
        {"carriage return code", 0x0D, "♪"},
        {"right arrow", 0x1A, "→"},
        {"escape code", 0x1B, "←"},
        {"last control", 0x1F, "▼"},
        {"space", 0x20, " "},
        {"letter", 0x41, "A"},
        {"tilde", 0x7E, "~"},
        {"7Fh is a house", 0x7F, "⌂"},
        {"first high code", 0x80, "Ç"},
        {"peseta", 0x9E, "₧"},
        {"light shade", 0xB0, "░"},
        {"single vertical", 0xB3, "│"},
        {"double top-left corner", 0xC9, "╔"},
        {"single horizontal", 0xC4, "─"},
        {"double horizontal", 0xCD, "═"},
        {"mixed corner", 0xD5, "╒"},
        {"full block", 0xDB, "█"},
        {"sharp s", 0xE1, "ß"},
        {"square", 0xFE, "■"},
        {"FFh is a no-break space", 0xFF, "\u00A0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(std::string(host::cp437_glyph(row.code)), row.glyph);
    }
}

TEST(Cp437, NoGlyphHoldsAControlByte) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        std::string_view glyph = host::cp437_glyph(uint8_t(code));
        ASSERT_FALSE(glyph.empty());
        for (char byte : glyph) {
            uint8_t b = uint8_t(byte);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b);
        }
    }
}

TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
    // 00h shares its blank with the space; every other code has a glyph of its own.
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        uint8_t back = 0;
        ASSERT_TRUE(host::cp437_from_code_point(host::cp437_code_point(uint8_t(code)), &back));
        EXPECT_EQ(back, code);
    }
    uint8_t none;
    EXPECT_FALSE(host::cp437_from_code_point(U'€', &none));
}

}  // namespace
