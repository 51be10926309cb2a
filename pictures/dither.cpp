// Dithering: a scene turned into pixel values 0 to 3 of four given colours.
#include "pictures/dither.h"

#include <algorithm>

#include "pictures/optimised_dither.h"
#include "pictures/picture_error.h"

namespace qmg {

namespace {

// Closer than this in OKLab is the colour itself, not a mixture.
constexpr float SAME_COLOUR = 1e-8f;
// Mixing two far-apart colours shows as a coarse pattern: the ordered dither
// prefers a near pair unless the far one matches clearly better.
constexpr float PAIR_SPREAD_COST = 0.05f;

struct Palette {
    Linear linear[PICTURE_COLOURS];
    Lab lab[PICTURE_COLOURS];
    explicit Palette(const PictureColours &colours)
    {
        for (int i = 0; i < PICTURE_COLOURS; ++i) {
            linear[i] = to_linear(colours[i]);
            lab[i] = oklab(linear[i]);
        }
    }
    int nearest(const Lab &c, float *distance = nullptr) const
    {
        int best = 0;
        float best_distance = lab_distance_squared(c, lab[0]);
        for (int i = 1; i < PICTURE_COLOURS; ++i) {
            float d = lab_distance_squared(c, lab[i]);
            if (d < best_distance) best = i, best_distance = d;
        }
        if (distance) *distance = best_distance;
        return best;
    }
    // Error diffusion keeps the mean of the light only while each choice
    // shrinks the error it passes on, so it chooses by distance in linear
    // light, weighted as the eye weighs the primaries, not in OKLab.
    int nearest_in_light(const Linear &c) const
    {
        int best = 0;
        float best_distance = 1e30f;
        for (int i = 0; i < PICTURE_COLOURS; ++i) {
            float dr = c.r - linear[i].r, dg = c.g - linear[i].g, db = c.b - linear[i].b;
            float d = 0.299f * dr * dr + 0.587f * dg * dg + 0.114f * db * db;
            if (d < best_distance) best = i, best_distance = d;
        }
        return best;
    }
};

void nearest_colours(const Scene &scene, const Palette &palette, std::vector<uint8_t> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = scene.fixed[i] ? 0 : uint8_t(palette.nearest(oklab(scene.pixels[i])));
}

void floyd_steinberg(const Scene &scene, const Palette &palette, std::vector<uint8_t> &values)
{
    const int w = scene.width;
    // One pixel of margin at each end, so the spread needs no bounds checks.
    std::vector<Linear> here(w + 2, Linear{0, 0, 0}), below(w + 2, Linear{0, 0, 0});
    auto spread = [](Linear &to, const Linear &error, float share) {
        to.r += error.r * share;
        to.g += error.g * share;
        to.b += error.b * share;
    };
    for (int y = 0; y < scene.height; ++y) {
        const bool rightward = y % 2 == 0;
        const int step = rightward ? 1 : -1;
        for (int n = 0; n < w; ++n) {
            const int x = rightward ? n : w - 1 - n;
            const std::size_t i = std::size_t(y) * w + x;
            const int e = x + 1;  // index into the error rows
            if (scene.fixed[i]) {
                values[i] = 0;
                continue;
            }
            const Linear &p = scene.pixels[i];
            Linear c{std::clamp(p.r + here[e].r, 0.0f, 1.0f), std::clamp(p.g + here[e].g, 0.0f, 1.0f),
                     std::clamp(p.b + here[e].b, 0.0f, 1.0f)};
            int k = palette.nearest_in_light(c);
            values[i] = uint8_t(k);
            Linear error{c.r - palette.linear[k].r, c.g - palette.linear[k].g, c.b - palette.linear[k].b};
            spread(here[e + step], error, 7.0f / 16);
            spread(below[e - step], error, 3.0f / 16);
            spread(below[e], error, 5.0f / 16);
            spread(below[e + step], error, 1.0f / 16);
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), Linear{0, 0, 0});
    }
}

constexpr uint8_t bayer_matrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

inline float dot(const Linear &x, const Linear &y) { return x.r * y.r + x.g * y.g + x.b * y.b; }
inline Linear minus(const Linear &x, const Linear &y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }

// The pair of colours whose mixtures come nearest to `lab` (OKLab), and how
// much of the second one to mix in linear light.
void best_pair(const Linear &c, const Lab &lab, const Palette &palette, int &first, int &second, float &share)
{
    float best = 1e30f;
    for (int i = 0; i < PICTURE_COLOURS; ++i)
        for (int j = i + 1; j < PICTURE_COLOURS; ++j) {
            const Lab &a = palette.lab[i], &b = palette.lab[j];
            Lab d{b.l - a.l, b.a - a.a, b.b - a.b};
            float length = d.l * d.l + d.a * d.a + d.b * d.b;
            float t = length > 0 ? ((lab.l - a.l) * d.l + (lab.a - a.a) * d.a + (lab.b - a.b) * d.b) / length : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            Lab mix{a.l + t * d.l, a.a + t * d.a, a.b + t * d.b};
            float cost = lab_distance_squared(lab, mix) + PAIR_SPREAD_COST * t * (1 - t) * length;
            if (cost < best) best = cost, first = i, second = j;
        }
    Linear d = minus(palette.linear[second], palette.linear[first]);
    float length = dot(d, d);
    share = length > 0 ? std::clamp(dot(minus(c, palette.linear[first]), d) / length, 0.0f, 1.0f) : 0;
}

void ordered(const Scene &scene, const Palette &palette, std::vector<uint8_t> &values)
{
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const std::size_t i = std::size_t(y) * scene.width + x;
            if (scene.fixed[i]) {
                values[i] = 0;
                continue;
            }
            const Linear &c = scene.pixels[i];
            Lab lab = oklab(c);
            float distance;
            int k = palette.nearest(lab, &distance);
            if (distance > SAME_COLOUR) {
                int first = 0, second = 0;
                float share = 0;
                best_pair(c, lab, palette, first, second, share);
                float threshold = (bayer_matrix[y % 8][x % 8] + 0.5f) / 64;
                k = share > threshold ? second : first;
            }
            values[i] = uint8_t(k);
        }
}

}  // namespace

std::vector<uint8_t> dither(const Scene &scene, const PictureColours &colours, Dither mode, int threads, RunTasks run)
{
    Palette palette(colours);
    std::vector<uint8_t> values(scene.pixels.size());
    switch (mode) {
    case Dither::best:
        floyd_steinberg(scene, palette, values);
        optimise_dither(scene, blurred_lab(scene.pixels, scene.width, scene.height), colours, values, threads, run);
        break;
    case Dither::floyd: floyd_steinberg(scene, palette, values); break;
    case Dither::bayer: ordered(scene, palette, values); break;
    case Dither::none: nearest_colours(scene, palette, values); break;
    }
    return values;
}

}  // namespace qmg
