// Tests of the code page 437 glyph table: sample glyphs, no control code ever, one code per glyph, UTF-8 text both ways.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/cp437.h"

namespace {

// The tests check the table between single-byte codes and Unicode glyphs in both directions, first
// code by code and then for whole strings. Fixed samples pin individual glyphs, while loops over
// the code range check what must hold for the table at large: printable bytes and an unambiguous
// way back. The string tests add malformed UTF-8, where the converter still delivers text but
// reports that something was replaced.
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
    // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        std::string_view glyph = host::cp437_glyph(uint8_t(code));
        // An empty glyph would slip through the byte loop below without a single check.
        ASSERT_FALSE(glyph.empty());
        for (char byte : glyph) {
            // Where char is signed, UTF-8 bytes from 80h up are negative and would fail the
            // comparison with 20h.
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
        // If two codes shared a code point, one of them would come back as the other and fail
        // here.
        ASSERT_TRUE(host::cp437_from_code_point(host::cp437_code_point(uint8_t(code)), &back));
        EXPECT_EQ(back, code);
    }
    uint8_t none;
    EXPECT_FALSE(host::cp437_from_code_point(U'€', &none));
}

TEST(Cp437, Utf8TextBecomesCodesOrQuestionMarks) {
    struct Row {
        const char *what;
        // A std::string rather than a C string, so that the row with a zero byte can carry its
        // full length of 3.
        std::string utf8;
        // True when nothing had to be replaced by a question mark.
        bool whole;
        std::string codes;
    };
    // The number of question marks is part of the contract: the overlong C0 AF is replaced as one
    // unit, but the broken-off E2 94 gives one mark per byte and the x after it survives.
    const Row rows[] = {
        {"ASCII", "cat.pic", true, "cat.pic"},
        {"letters beyond ASCII", "café Ünï÷", true, "caf\x82 \x9An\x8B\xF6"},
        {"a glyph of a control code", "☺", true, "\x01"},
        {"no code page 437 form", "a€b", false, "a?b"},
        {"a control character is no glyph", "a\tb", false, "a?b"},
        {"a zero byte", std::string("a\0b", 3), false, "a?b"},
        {"a Latin-1 byte", "caf\xE9", false, "caf?"},
        {"a sequence broken off", "\xE2\x94x", false, "??x"},
        {"a stray continuation byte", "\x80z", false, "?z"},
        {"an overlong slash", "a\xC0\xAF" "b", false, "a?b"},
        {"an overlong zero", "\xC0\x80", false, "?"},
        {"a surrogate", "\xED\xA0\x80", false, "?"},
        {"outside Unicode", "\xF8\x88\x80\x80\x80", false, "?????"},
        {"cut short at the end", "ab\xC3", false, "ab?"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string codes;
        // The codes are filled in even when the result is false, so they are compared in both
        // cases.
        EXPECT_EQ(host::cp437_from_utf8(row.utf8, &codes), row.whole);
        EXPECT_EQ(codes, row.codes);
        // A question mark no longer tells what it replaced, so the way back is tried just for text
        // converted whole.
        if (row.whole) EXPECT_EQ(host::cp437_to_utf8(codes), row.utf8) << "and back again";
    }
}

}  // namespace
