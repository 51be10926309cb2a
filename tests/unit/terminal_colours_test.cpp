// Tests of attribute to SGR mapping on each kind of terminal, and of choosing the kind.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/terminal/colours.h"

namespace {

using host::ColourDepth;

// The sequences are compared whole. Each begins with the reset code 0, so its effect does not
// depend on what was set before it.
TEST(CellStyle, AttributesAsSgr) {
    struct Row {
        const char *what;
        // The low four bits are the foreground, the next three the background and the top bit is
        // blink. 0x1E is therefore yellow (14) on blue (1), and 0x9F has the same dark blue
        // background as 0x1F.
        uint8_t attribute;
        bool monochrome;
        ColourDepth depth;
        const char *sgr;
        // False means that the character must not be seen; the caller then draws a blank in its
        // place, as the sequence alone does not hide it.
        bool visible;
    };
    // CGA counts blue as 1 and red as 4, ANSI the other way round, so background 1 becomes 44 and
    // background 4 becomes 41. In the 256 colour rows the nearest palette entry is expected:
    // yellow 255,255,85 becomes 227, which is 16 + 36*5 + 6*5 + 1 and stands for 255,255,95.
    const Row rows[] = {
        {"16: grey on black", 0x07, false, ColourDepth::sixteen, "\x1b[0;37;40m", true},
        {"16: CGA blue is ANSI blue", 0x1E, false, ColourDepth::sixteen, "\x1b[0;93;44m", true},
        {"16: white on red", 0x4F, false, ColourDepth::sixteen, "\x1b[0;97;41m", true},
        {"16: brown", 0x06, false, ColourDepth::sixteen, "\x1b[0;33;40m", true},
        {"16: dark grey", 0x08, false, ColourDepth::sixteen, "\x1b[0;90;40m", true},
        {"16: blink bit leaves the background dark", 0x9F, false, ColourDepth::sixteen,
         "\x1b[0;97;44m", true},
        {"8: bright foreground as bold", 0x1E, false, ColourDepth::eight, "\x1b[0;1;33;44m", true},
        {"8: normal foreground", 0x07, false, ColourDepth::eight, "\x1b[0;37;40m", true},
        {"256: yellow on blue", 0x1E, false, ColourDepth::palette256, "\x1b[0;38;5;227;48;5;19m",
         true},
        {"256: grey on black", 0x07, false, ColourDepth::palette256, "\x1b[0;38;5;248;48;5;16m",
         true},
        {"256: brown", 0x06, false, ColourDepth::palette256, "\x1b[0;38;5;130;48;5;16m", true},
        {"256: dark grey", 0x08, false, ColourDepth::palette256, "\x1b[0;38;5;240;48;5;16m", true},
        {"truecolour: exact CGA colours", 0x1E, false, ColourDepth::truecolour,
         "\x1b[0;38;2;255;255;85;48;2;0;0;170m", true},
        {"truecolour: brown", 0x60, false, ColourDepth::truecolour,
         "\x1b[0;38;2;0;0;0;48;2;170;85;0m", true},
        {"mode 7: normal", 0x07, true, ColourDepth::palette256, "\x1b[0m", true},
        {"mode 7: underline", 0x01, true, ColourDepth::palette256, "\x1b[0;4m", true},
        {"mode 7: bright underline", 0x09, true, ColourDepth::palette256, "\x1b[0;1;4m", true},
        {"mode 7: intensity", 0x0F, true, ColourDepth::palette256, "\x1b[0;1m", true},
        {"mode 7: reverse", 0x70, true, ColourDepth::palette256, "\x1b[0;7m", true},
        {"mode 7: invisible", 0x00, true, ColourDepth::palette256, "\x1b[0m", false},
        {"mode 7: invisible with blink", 0x80, true, ColourDepth::palette256, "\x1b[0m", false},
        {"mode 7: blink ignored", 0x87, true, ColourDepth::palette256, "\x1b[0m", true},
        {"mode 7 wins over NO_COLOR", 0x70, true, ColourDepth::none, "\x1b[0;7m", true},
        {"NO_COLOR: normal", 0x07, false, ColourDepth::none, "\x1b[0m", true},
        {"NO_COLOR: light background reverses", 0x70, false, ColourDepth::none, "\x1b[0;7m", true},
        {"NO_COLOR: black on cyan reverses", 0x30, false, ColourDepth::none, "\x1b[0;7m", true},
        {"NO_COLOR: bright text bold", 0x1F, false, ColourDepth::none, "\x1b[0;1m", true},
        {"NO_COLOR: white on red", 0x4F, false, ColourDepth::none, "\x1b[0;1m", true},
        {"NO_COLOR: text in its background colour", 0x44, false, ColourDepth::none, "\x1b[0m",
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Monochrome is passed along with a colour depth because it takes precedence: 0x01 is blue
        // in colour but an underline in mode 7, whatever the depth.
        host::CellStyle style = host::cell_style(row.attribute, row.monochrome, row.depth);
        EXPECT_EQ(style.sgr, row.sgr);
        EXPECT_EQ(style.visible, row.visible);
    }
}

// The rows with several inputs set fix the precedence: a non-empty NO_COLOR beats everything, then
// a sign of direct colour from terminfo or COLORTERM wins over the number of colours.
TEST(ColourDepth, FromTerminfoAndEnvironment) {
    struct Row {
        const char *what;
        // Negative stands for a terminal without colours. Counts between the known sizes go down
        // to the next lower one, so 88 is treated as 16 and not as a part of the 256 colour
        // palette.
        int colours;
        bool direct;
        // A null pointer stands for a variable that is not set, which for NO_COLOR has the same
        // effect as an empty one.
        const char *colorterm;
        const char *no_color;
        ColourDepth expected;
    };
    const Row rows[] = {
        {"256 colours", 256, false, nullptr, nullptr, ColourDepth::palette256},
        {"88 colours", 88, false, nullptr, nullptr, ColourDepth::sixteen},
        {"16 colours", 16, false, nullptr, nullptr, ColourDepth::sixteen},
        {"8 colours", 8, false, nullptr, nullptr, ColourDepth::eight},
        {"no colours", -1, false, nullptr, nullptr, ColourDepth::none},
        {"terminfo RGB", 256, true, nullptr, nullptr, ColourDepth::truecolour},
        {"terminfo 2^24 colours", 1 << 24, false, nullptr, nullptr, ColourDepth::truecolour},
        {"COLORTERM=truecolor", 256, false, "truecolor", nullptr, ColourDepth::truecolour},
        {"COLORTERM=24bit", 8, false, "24bit", nullptr, ColourDepth::truecolour},
        {"other COLORTERM", 256, false, "yes", nullptr, ColourDepth::palette256},
        {"NO_COLOR", 256, true, "truecolor", "1", ColourDepth::none},
        {"empty NO_COLOR does not count", 256, false, nullptr, "", ColourDepth::palette256},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The variables come in as arguments, so the result does not depend on the environment
        // that the tests run in.
        EXPECT_EQ(host::colour_depth(row.colours, row.direct, row.colorterm, row.no_color),
                  row.expected);
    }
}

}  // namespace
