// Dithering: a scene turned into pixel values 0 to 3 of four given colours.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour.h"
#include "pictures/scene.h"

namespace qmg {

enum class Dither {
    floyd,  // Floyd-Steinberg error diffusion, serpentine, in linear light
    bayer,  // ordered, an 8x8 Bayer matrix between the two best colours
    none,   // the nearest colour
};

// One value a pixel, rows top to bottom. A pixel of exactly one of the
// colours keeps it in every mode; a fixed pixel is value 0.
std::vector<uint8_t> dither(const Scene &scene, const PictureColours &colours, Dither mode);

}  // namespace qmg
