// Picture error: how far a dithered picture looks from its scene, as the eye blends the dots.
#pragma once

#include <cstdint>
#include <vector>

#include "qmg/import/colour.h"
#include "qmg/import/scene.h"

namespace qmg {

// A scene blurred (Gaussian, sigma 1 pixel) in linear light, in OKLab.
std::vector<Lab> blurred_lab(const std::vector<Linear> &pixels, int width, int height);

// The mean OKLab distance between `reference` (blurred_lab of the scene) and
// the picture of `values` in `colours`, blurred the same way.
double picture_error(const std::vector<Lab> &reference, const std::vector<uint8_t> &values, int width, int height,
                     const PictureColours &colours);

}  // namespace qmg
