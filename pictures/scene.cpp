// Scenes: the picture's pixels in linear light, composed over one background colour.
#include "pictures/scene.h"

namespace qmg {

// Turns 8-bit RGBA pixels into a layer of linear light, can shrink that layer, and lays it over a
// background colour. Colours are stored multiplied by their coverage, so averaging a block and
// adding a background are plain sums with no division by alpha.
Layer make_layer(const std::vector<uint8_t> &rgba, int width, int height)
{
    Layer layer{width, height, std::vector<Linear>(std::size_t(width) * height),
                std::vector<float>(std::size_t(width) * height)};
    for (std::size_t i = 0; i < layer.colour.size(); ++i) {
        const uint8_t *p = &rgba[i * 4];
        // compose_scene compares coverage with exactly 1 and 0, which alpha 255 and 0 give.
        float a = p[3] == 255 ? 1.0f : p[3] / 255.0f;
        layer.colour[i] = {srgb_to_linear(p[0]) * a, srgb_to_linear(p[1]) * a, srgb_to_linear(p[2]) * a};
        layer.coverage[i] = a;
    }
    return layer;
}

Layer reduce_layer(const Layer &layer, int factor)
{
    Layer small;
    // Whole division drops leftover columns and rows: width 321 with factor 4 gives 80, and the
    // last column is not read. `factor` must not be 0.
    small.width = layer.width / factor;
    small.height = layer.height / factor;
    small.colour.resize(std::size_t(small.width) * small.height);
    small.coverage.resize(small.colour.size());
    const float share = 1.0f / float(factor * factor);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            Linear sum{0, 0, 0};
            float coverage = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    std::size_t i = std::size_t(y * factor + dy) * layer.width + x * factor + dx;
                    sum.r += layer.colour[i].r;
                    sum.g += layer.colour[i].g;
                    sum.b += layer.colour[i].b;
                    coverage += layer.coverage[i];
                }
            std::size_t o = std::size_t(y) * small.width + x;
            // Transparent pixels add no colour, so they cannot tint the average; they only lower
            // its coverage.
            small.colour[o] = {sum.r * share, sum.g * share, sum.b * share};
            small.coverage[o] = coverage * share;
        }
    return small;
}

Scene compose_scene(const Layer &layer, Rgb8 background)
{
    Scene scene{layer.width, layer.height, std::vector<Linear>(layer.colour.size()),
                std::vector<uint8_t>(layer.colour.size())};
    const Linear under = to_linear(background);
    for (std::size_t i = 0; i < layer.colour.size(); ++i) {
        // Opaque pixels keep their colour exactly.
        const float a = layer.coverage[i], rest = 1 - a;
        const Linear &c = layer.colour[i];
        // At coverage 0.25 the background adds 0.75 of its light to the premultiplied colour.
        scene.pixels[i] = a == 1 ? c : Linear{c.r + under.r * rest, c.g + under.g * rest, c.b + under.b * rest};
        // Only coverage of exactly 0 counts: a pixel of alpha 1 is not fixed.
        scene.fixed[i] = a == 0;
    }
    return scene;
}

}  // namespace qmg
