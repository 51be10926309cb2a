// Colours: the six picture palettes, sRGB and linear light, OKLab.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace qmg {

struct Rgb8 {
    uint8_t r, g, b;
    bool operator==(const Rgb8 &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Linear-light RGB, 0 to 1.
struct Linear {
    float r, g, b;
};

struct Lab {
    float l, a, b;
};

enum : int {
    PALETTE_COUNT = 6,
    BACKGROUND_COUNT = 16,
    PICTURE_COLOURS = 4,  // two bits a pixel
};

// One of the 16 CGA colours.
Rgb8 cga_colour8(int index);

// Pixel values 0 to 3 of a picture: 0 is the background colour, 1 to 3 the palette's own.
using PictureColours = std::array<Rgb8, PICTURE_COLOURS>;
// The four colours of a palette number and background, as qmg view shows them.
PictureColours palette_colours(int palette, int background);

float srgb_to_linear(uint8_t value);
uint8_t linear_to_srgb(float value);
Linear to_linear(Rgb8 colour);

// A cube root good to float precision, several times faster than std::cbrt:
// OKLab sits in the inner loops of dithering and of judging a picture.
inline float fast_cbrt(float x)
{
    if (x <= 0.0f) return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = bits / 3 + 709921077u;  // about right from the exponent
    float y;
    std::memcpy(&y, &bits, sizeof y);
    for (int i = 0; i < 2; ++i) {  // Halley's steps: each triples the correct digits
        float y3 = y * y * y;
        y = y * (y3 + 2 * x) / (2 * y3 + x);
    }
    return y;
}

// OKLab in two steps, each linear in its input: the cone response (LMS) of
// a linear-light colour, and the Lab of the response's cube roots.
inline Linear oklab_lms(Linear c)
{
    return {0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b,
            0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b,
            0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b};
}
inline Lab oklab_of_roots(Linear roots)
{
    const float l = roots.r, m = roots.g, s = roots.b;
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}
// The transpose of oklab_of_roots: how a gradient in Lab reaches the roots.
inline Linear oklab_of_roots_transposed(Lab g)
{
    return {0.2104542553f * g.l + 1.9779984951f * g.a + 0.0259040371f * g.b,
            0.7936177850f * g.l - 2.4285922050f * g.a + 0.7827717662f * g.b,
            -0.0040720468f * g.l + 0.4505937099f * g.a - 0.8086757660f * g.b};
}
inline Linear lms_roots(Linear lms) { return {fast_cbrt(lms.r), fast_cbrt(lms.g), fast_cbrt(lms.b)}; }

// OKLab of a linear-light colour.
inline Lab oklab(Linear c) { return oklab_of_roots(lms_roots(oklab_lms(c))); }

inline float lab_distance_squared(const Lab &x, const Lab &y)
{
    float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

}  // namespace qmg
