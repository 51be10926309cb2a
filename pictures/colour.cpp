// Colours: the six picture palettes, sRGB and linear light, OKLab.
#include "pictures/colour.h"

#include <cmath>

#include "pictures/picture.h"
#include "platform/host/terminal/colours.h"

namespace qmg {

Rgb8 cga_colour8(int index)
{
    host::Rgb c = host::cga_colour(index);
    return {c.red, c.green, c.blue};
}

namespace {

// Filled during static initialisation, so another file's static initialisers must not call
// srgb_to_linear: they may run first and read zeros.
struct LinearTable {
    float values[256];
    LinearTable()
    {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            // The straight piece covers bytes 0 to 10 (10 / 255 is 0.0392); 11, at 0.0431, is the
            // first to take the power curve.
            values[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    }
};
const LinearTable linear_table;

}  // namespace

PictureColours palette_colours(int palette, int background)
{
    // CHOOSE must be resolved before this call, as the cast would turn -1 into 255.
    std::array<int, PICTURE_COLOURS> indexes = picture_colour_indexes(uint8_t(palette), uint8_t(background));
    return {cga_colour8(indexes[0]), cga_colour8(indexes[1]), cga_colour8(indexes[2]), cga_colour8(indexes[3])};
}

float srgb_to_linear(uint8_t value)
{
    return linear_table.values[value];
}

uint8_t linear_to_srgb(float value)
{
    // Written as a negation so that NaN also gives 0 and never reaches lround.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    double c = value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
    // Rounds to the nearest byte: 0.5 encodes to about 187.52 and gives 188, where truncation
    // would give 187.
    return static_cast<uint8_t>(std::lround(c * 255.0));
}

Linear to_linear(Rgb8 colour)
{
    return {srgb_to_linear(colour.r), srgb_to_linear(colour.g), srgb_to_linear(colour.b)};
}

}  // namespace qmg
