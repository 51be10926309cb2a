// Picture error: how far a dithered picture looks from its scene, as the eye blends the dots.
#include "pictures/picture_error.h"

#include <algorithm>
#include <cmath>

namespace qmg {

namespace {

// Blurs pictures with a small Gaussian in linear light and measures how far apart two of them lie
// in OKLab. Each blur runs through blur_plane, one plane at a time, with the weights of one shared
// kernel. Conversion to OKLab comes after the blur, because light mixes by plain addition and
// OKLab values do not. A layer needs blurring only once: reference_lab then adds a background to
// it pixel by pixel, and picture_error compares such a reference with the blurred picture.
constexpr int RADIUS = BLUR_RADIUS;

struct Kernel {
    float weights[2 * RADIUS + 1];
    Kernel()
    {
        float sum = 0;
        // With sigma 1 the raw weights at distances 0 to 3 are about 1, 0.607, 0.135 and 0.011.
        for (int i = -RADIUS; i <= RADIUS; ++i) sum += weights[i + RADIUS] = std::exp(-0.5f * float(i * i));
        // Scaled to sum to 1, so a flat area keeps its brightness; the centre weight becomes about
        // 0.399.
        for (float &w : weights) w /= sum;
    }
};
const Kernel kernel;

// One plane of the separable blur, the edge pixels repeated beyond the edges.
// The kernel is symmetric: each pair of taps shares its weight.
void blur_plane(std::vector<float> &plane, std::vector<float> &scratch, int width, int height)
{
    static_assert(RADIUS == 3, "the passes below are written out for seven taps");
    const float *w = kernel.weights + RADIUS;  // w[0] the centre, w[k] the taps k away
    auto at = [](const float *line, int i, int count) { return line[std::clamp(i, 0, count - 1)]; };
    // The pass across goes from plane to scratch, the pass down from scratch back to plane, so
    // neither reads values it has already overwritten.
    for (int y = 0; y < height; ++y) {
        const float *in = &plane[std::size_t(y) * width];
        float *out = &scratch[std::size_t(y) * width];
        for (int x = 0; x < width; ++x) {
            // All seven taps lie inside the row here, for width 320 at x from 3 to 316, so no
            // index needs clamping.
            if (x >= RADIUS && x + RADIUS < width) {
                out[x] = w[0] * in[x] + w[1] * (in[x - 1] + in[x + 1]) + w[2] * (in[x - 2] + in[x + 2]) +
                         w[3] * (in[x - 3] + in[x + 3]);
            } else {
                float sum = w[0] * in[x];
                for (int k = 1; k <= RADIUS; ++k) sum += w[k] * (at(in, x - k, width) + at(in, x + k, width));
                out[x] = sum;
            }
        }
    }
    // Clamping the row number repeats the edge rows: for y = 0 the three rows above are all row 0,
    // which then carries about 0.70 of the weight.
    auto row = [&](int y) { return &scratch[std::size_t(std::clamp(y, 0, height - 1)) * width]; };
    for (int y = 0; y < height; ++y) {
        const float *c = row(y), *u1 = row(y - 1), *d1 = row(y + 1), *u2 = row(y - 2), *d2 = row(y + 2),
                    *u3 = row(y - 3), *d3 = row(y + 3);
        float *out = &plane[std::size_t(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = w[0] * c[x] + w[1] * (u1[x] + d1[x]) + w[2] * (u2[x] + d2[x]) + w[3] * (u3[x] + d3[x]);
    }
}

// A plane a primary, so the passes run over plain rows of floats.
std::vector<Linear> blurred(const std::vector<Linear> &pixels, int width, int height)
{
    const std::size_t n = pixels.size();
    std::vector<float> r(n), g(n), b(n), scratch(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = pixels[i].r, g[i] = pixels[i].g, b[i] = pixels[i].b;
    for (std::vector<float> *plane : {&r, &g, &b}) blur_plane(*plane, scratch, width, height);
    std::vector<Linear> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = {r[i], g[i], b[i]};
    return out;
}

}  // namespace

float blur_weight(int x, int u, int length)
{
    float sum = 0;
    // Near an edge several taps land on the same pixel and add up: for x = 0 and u = 1, taps -1,
    // -2 and -3 all clamp to 0, giving about 0.30.
    for (int k = -RADIUS; k <= RADIUS; ++k)
        if (std::clamp(u + k, 0, length - 1) == x) sum += kernel.weights[k + RADIUS];
    return sum;
}

std::vector<Lab> blurred_lab(const std::vector<Linear> &pixels, int width, int height)
{
    std::vector<Linear> light = blurred(pixels, width, height);
    std::vector<Lab> lab(light.size());
    std::transform(light.begin(), light.end(), lab.begin(), oklab);
    return lab;
}

BlurredLayer blur_layer(const Layer &layer)
{
    BlurredLayer out{blurred(layer.colour, layer.width, layer.height), std::vector<float>(layer.coverage.size())};
    std::vector<float> scratch(layer.coverage.size());
    // One minus coverage is the share of background that shows through; it must be blurred like
    // the colours for the sum in reference_lab to hold.
    std::transform(layer.coverage.begin(), layer.coverage.end(), out.clear.begin(), [](float a) { return 1 - a; });
    blur_plane(out.clear, scratch, layer.width, layer.height);
    return out;
}

std::vector<Lab> reference_lab(const BlurredLayer &blurred, Rgb8 background)
{
    const Linear under = to_linear(background);
    std::vector<Lab> lab(blurred.colour.size());
    for (std::size_t i = 0; i < lab.size(); ++i) {
        const Linear &c = blurred.colour[i];
        const float t = blurred.clear[i];
        // The layer's colour is already multiplied by coverage, so only the background is weighted
        // here.
        lab[i] = oklab({c.r + t * under.r, c.g + t * under.g, c.b + t * under.b});
    }
    return lab;
}

std::vector<Linear> blurred_picture(const std::vector<uint8_t> &values, int width, int height,
                                    const PictureColours &colours)
{
    Linear linear[PICTURE_COLOURS];
    for (int i = 0; i < PICTURE_COLOURS; ++i) linear[i] = to_linear(colours[i]);
    std::vector<Linear> shown(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) shown[i] = linear[values[i] & 3];
    return blurred(shown, width, height);
}

double picture_error(const std::vector<Lab> &reference, const std::vector<uint8_t> &values, int width, int height,
                     const PictureColours &colours)
{
    std::vector<Linear> seen = blurred_picture(values, width, height, colours);
    double sum = 0;
    // The root is taken per pixel, so this averages distances, not squares; `reference` needs at
    // least as many entries as `values`.
    for (std::size_t i = 0; i < seen.size(); ++i) sum += std::sqrt(lab_distance_squared(oklab(seen[i]), reference[i]));
    return seen.empty() ? 0 : sum / double(seen.size());
}

}  // namespace qmg
