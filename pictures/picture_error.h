// Picture error: how far a dithered picture looks from its scene, as the eye blends the dots.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour.h"
#include "pictures/scene.h"

namespace qmg {

constexpr int BLUR_RADIUS = 3;  // pixels; three sigmas

// How much of pixel `x` the blurred pixel `u` holds along an axis of
// `length` pixels, the edge pixels repeated beyond the edges; 0 when they
// are more than BLUR_RADIUS apart.
float blur_weight(int x, int u, int length);

// A scene blurred (Gaussian, sigma 1 pixel) in linear light, in OKLab.
std::vector<Lab> blurred_lab(const std::vector<Linear> &pixels, int width, int height);

// A layer blurred once, from which its scene over any background follows
// blurred: blur(colour + (1 - coverage) x background) = blur(colour) + blur(1 - coverage) x background.
struct BlurredLayer {
    std::vector<Linear> colour;
    std::vector<float> clear;
};
BlurredLayer blur_layer(const Layer &layer);

// blurred_lab of the layer's scene over `background`.
std::vector<Lab> reference_lab(const BlurredLayer &blurred, Rgb8 background);

// The picture of `values` in `colours`, blurred in linear light.
std::vector<Linear> blurred_picture(const std::vector<uint8_t> &values, int width, int height,
                                    const PictureColours &colours);

// The mean OKLab distance between `reference` (blurred_lab of the scene) and
// the picture of `values` in `colours`, blurred the same way.
double picture_error(const std::vector<Lab> &reference, const std::vector<uint8_t> &values, int width, int height,
                     const PictureColours &colours);

}  // namespace qmg
