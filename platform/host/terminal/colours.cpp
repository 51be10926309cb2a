// Text attributes as terminal styles: an attribute byte to the SGR sequence that shows it.
#include "platform/host/terminal/colours.h"

#include <cstring>

namespace host {

namespace {

// ANSI numbers its colours red-first, the CGA blue-first.
constexpr int ANSI_OF_CGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t FOREGROUND_MASK = 0x0F;
constexpr uint8_t LOW_COLOUR_MASK = 0x07;
// Tested on the foreground only: the same bit of the background half is blink, which
// LOW_COLOUR_MASK cuts off.
constexpr uint8_t INTENSITY_BIT = 0x08;
constexpr int BACKGROUND_SHIFT = 4;

// The 256-colour palette: a 6x6x6 cube from entry 16, a grey ramp from 232.
constexpr int CUBE_START = 16;
constexpr int CUBE_SIDE = 6;
// The steps are uneven, 95 and then 40 each, so a level has to be searched for and cannot be had
// by dividing.
constexpr int CUBE_LEVELS[CUBE_SIDE] = {0, 95, 135, 175, 215, 255};
constexpr int GREY_START = 232;
// The ramp runs from 8 to 8 + 23 * 10 = 238; pure black and white are found in the cube alone.
constexpr int GREY_STEPS = 24;
constexpr int GREY_FIRST = 8;
constexpr int GREY_STEP = 10;

constexpr int TRUECOLOUR_COLOURS = 1 << 24;
constexpr int PALETTE256_COLOURS = 256;
constexpr int SIXTEEN_COLOURS = 16;
constexpr int EIGHT_COLOURS = 8;

// Squared, without the root, as results are only compared with each other; the largest, 3 * 255 *
// 255, fits an int easily.
int distance(const Rgb &a, int red, int green, int blue) {
    int dr = a.red - red, dg = a.green - green, db = a.blue - blue;
    return dr * dr + dg * dg + db * db;
}

// A tie keeps the lower level: 155 is 20 away from both 135 and 175 and gives index 2, which is
// 135.
int nearest_level(int value) {
    int best = 0;
    for (int i = 1; i < CUBE_SIDE; ++i) {
        int d = value - CUBE_LEVELS[i], b = value - CUBE_LEVELS[best];
        if (d * d < b * b) best = i;
    }
    return best;
}

// Perceived brightness, enough to tell a light background from dark text.
int brightness(const Rgb &c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

CellLook monochrome_look(uint8_t attribute) {
    // Only the monochrome display's few looks exist: black, underline,
    // normal, reverse, each with or without intensity.
    int foreground = attribute & LOW_COLOUR_MASK;
    int background = (attribute >> BACKGROUND_SHIFT) & LOW_COLOUR_MASK;
    CellLook look;
    // Intensity and blink play no part here, so 08h and 80h are as blank as 00h.
    if (foreground == 0 && background == 0) {
        look.visible = false;
        return look;
    }
    look.bold = (attribute & INTENSITY_BIT) != 0;
    look.reverse = background == LOW_COLOUR_MASK && foreground == 0;
    look.underline = background == 0 && foreground == 1;
    return look;
}

CellLook colourless_look(uint8_t attribute) {
    int foreground = attribute & FOREGROUND_MASK;
    int background = (attribute >> BACKGROUND_SHIFT) & LOW_COLOUR_MASK;
    CellLook look;
    // The foreground keeps its intensity bit in this comparison: 77h is hidden, while 7Fh and 08h
    // still show, in bold.
    if (foreground == background) {
        look.visible = false;
        return look;
    }
    look.bold = (attribute & INTENSITY_BIT) != 0;
    // Without colours only the order of brightness can be kept: a background brighter than its
    // text becomes reverse video, and equal brightness stays normal.
    look.reverse = brightness(cga_colour(background)) > brightness(cga_colour(foreground));
    return look;
}

std::string rgb_parameters(const char *prefix, const Rgb &c) {
    return prefix + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue);
}

}  // namespace

// The squared distance is a sum over the channels, so the nearest level of each channel gives the
// nearest cube entry. The greys then compete with it and must be strictly nearer to win. For 170,
// 170, 170 the cube offers 175 at distance 75, entry 145; the grey 168 is at distance 12, so the
// result is 232 + 16 = 248.
int palette256_index(int cga_index) {
    const Rgb &c = cga_colour(cga_index);
    int r = nearest_level(c.red), g = nearest_level(c.green), b = nearest_level(c.blue);
    int best = CUBE_START + r * CUBE_SIDE * CUBE_SIDE + g * CUBE_SIDE + b;
    int best_distance = distance(c, CUBE_LEVELS[r], CUBE_LEVELS[g], CUBE_LEVELS[b]);
    for (int step = 0; step < GREY_STEPS; ++step) {
        int level = GREY_FIRST + step * GREY_STEP;
        int d = distance(c, level, level, level);
        if (d < best_distance) {
            best = GREY_START + step;
            best_distance = d;
        }
    }
    return best;
}

CellLook cell_look(uint8_t attribute, bool monochrome, ColourDepth depth) {
    // Tested before the depth, so a mode 7 screen gets no colour parameters even on a truecolour
    // terminal.
    if (monochrome) return monochrome_look(attribute);
    if (depth == ColourDepth::none) return colourless_look(attribute);

    int foreground = attribute & FOREGROUND_MASK;
    int background = (attribute >> BACKGROUND_SHIFT) & LOW_COLOUR_MASK;
    CellLook look;
    switch (depth) {
    case ColourDepth::eight:
        // Eight colours have no bright half, so 1Eh becomes bold with 33 on 44; with sixteen it is
        // 93 on 44 and not bold.
        look.bold = (foreground & INTENSITY_BIT) != 0;
        look.foreground = std::to_string(30 + ANSI_OF_CGA[foreground & LOW_COLOUR_MASK]);
        look.background = std::to_string(40 + ANSI_OF_CGA[background]);
        break;
    case ColourDepth::sixteen:
        look.foreground = std::to_string((foreground & INTENSITY_BIT ? 90 : 30) +
                                         ANSI_OF_CGA[foreground & LOW_COLOUR_MASK]);
        look.background = std::to_string(40 + ANSI_OF_CGA[background]);
        break;
    case ColourDepth::palette256:
        look.foreground = "38;5;" + std::to_string(palette256_index(foreground));
        look.background = "48;5;" + std::to_string(palette256_index(background));
        break;
    case ColourDepth::truecolour:
        look.foreground = rgb_parameters("38;2;", cga_colour(foreground));
        look.background = rgb_parameters("48;2;", cga_colour(background));
        break;
    case ColourDepth::none:
        break;
    }
    return look;
}

// The leading 0 clears whatever the previous cell set, so sequences can be sent in any order.
// Parts left empty add nothing and keep the terminal's default. A hidden cell yields just the
// reset, so its character has to be held back by whoever reads `visible`.
CellStyle cell_style(uint8_t attribute, bool monochrome, ColourDepth depth) {
    CellLook look = cell_look(attribute, monochrome, depth);
    std::string sgr = "\x1b[0";
    if (look.bold) sgr += ";1";
    if (look.underline) sgr += ";4";
    if (look.reverse) sgr += ";7";
    if (!look.foreground.empty()) sgr += ";" + look.foreground;
    if (!look.background.empty()) sgr += ";" + look.background;
    return {sgr + "m", look.visible};
}

ColourDepth colour_depth(int colours, bool direct, const char *colorterm, const char *no_color) {
    // An empty NO_COLOR does not count: the convention asks for a non-empty value.
    if (no_color && *no_color) return ColourDepth::none;
    bool says_truecolour =
        colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    // COLORTERM can only raise the depth: a terminal listed with 8 colours still gets truecolour.
    // Below this, counts round down to the next depth, so 88 colours are used as sixteen, and a
    // negative count ends as none.
    if (says_truecolour || direct || colours >= TRUECOLOUR_COLOURS) return ColourDepth::truecolour;
    if (colours >= PALETTE256_COLOURS) return ColourDepth::palette256;
    if (colours >= SIXTEEN_COLOURS) return ColourDepth::sixteen;
    if (colours >= EIGHT_COLOURS) return ColourDepth::eight;
    return ColourDepth::none;
}

}  // namespace host
