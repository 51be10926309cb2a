// Scenes: the picture's pixels in linear light, composed over one background colour.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour.h"

namespace qmg {

// The picture's pixels before a background is chosen: linear light,
// premultiplied by coverage (alpha, 0 to 1).
struct Layer {
    int width = 0, height = 0;
    std::vector<Linear> colour;
    std::vector<float> coverage;
};

struct Scene {
    int width = 0, height = 0;
    std::vector<Linear> pixels;
    // Set where nothing of the image shows (a fully transparent pixel):
    // such a pixel is plain background and takes no dithering error.
    std::vector<uint8_t> fixed;
};

// `rgba`: width x height pixels, 8-bit sRGB with straight alpha.
Layer make_layer(const std::vector<uint8_t> &rgba, int width, int height);

// Each `factor` x `factor` block averaged into one pixel; for a quick first
// look at many colour choices.
Layer reduce_layer(const Layer &layer, int factor);

Scene compose_scene(const Layer &layer, Rgb8 background);

}  // namespace qmg
