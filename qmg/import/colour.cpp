// Colours: the six picture palettes, sRGB and linear light, OKLab.
#include "qmg/import/colour.h"

#include <cmath>

#include "platform/host/terminal/colours.h"

namespace qmg {

// Picks the four colours of a picture from its palette and background numbers, and converts
// between sRGB bytes and linear light. The way to linear light is a lookup in a table filled once
// during static initialisation, so static initialisers in other files must not count on it; the
// way back is computed for each value.
Rgb8 cga_colour8(int index)
{
    host::Rgb c = host::cga_colour(index);
    return {c.red, c.green, c.blue};
}

namespace {

// Colours 1 to 3 of each palette, as indices into the sixteen.
constexpr uint8_t palette_indices[PALETTE_COUNT][3] = {
    {3, 5, 7}, {2, 4, 6}, {3, 4, 7}, {11, 13, 15}, {10, 12, 14}, {11, 12, 15},
};

struct LinearTable {
    float values[256];
    LinearTable()
    {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            values[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    }
};
const LinearTable linear_table;

}  // namespace

PictureColours picture_colours(int palette, int background)
{
    // An unknown palette number falls back to entry 2, so palette 9 gives colours 3, 4 and 7.
    const uint8_t *set = palette_indices[palette >= 0 && palette < PALETTE_COUNT ? palette : 2];
    return {cga_colour8(background & 15), cga_colour8(set[0]), cga_colour8(set[1]), cga_colour8(set[2])};
}

float srgb_to_linear(uint8_t value)
{
    return linear_table.values[value];
}

uint8_t linear_to_srgb(float value)
{
    // The negated test also catches NaN, which fails every comparison and would otherwise reach
    // lround.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    double c = value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(c * 255.0));
}

Linear to_linear(Rgb8 colour)
{
    return {srgb_to_linear(colour.r), srgb_to_linear(colour.g), srgb_to_linear(colour.b)};
}

}  // namespace qmg
