// Dithering: a scene turned into pixel values 0 to 3 of four given colours.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/colour.h"
#include "pictures/scene.h"
#include "pictures/tasks.h"

namespace qmg {

enum class Dither {
    best,   // floyd's picture improved pixel by pixel to the least error the eye sees
    floyd,  // Floyd-Steinberg error diffusion, serpentine, in linear light
    bayer,  // ordered, an 8x8 Bayer matrix between the two best colours
    none,   // the nearest colour
};

// Every dither by the name a user gives it, first the default: the one list
// that command lines, help texts and pages offer.
struct DitherName {
    Dither mode;
    const char *name;
    const char *description;
};
constexpr DitherName DITHER_NAMES[] = {
    {Dither::best, "best", "the least error the eye sees: floyd's picture improved pixel by pixel"},
    {Dither::floyd, "floyd", "Floyd-Steinberg error diffusion"},
    {Dither::bayer, "bayer", "ordered, an 8x8 Bayer matrix"},
    {Dither::none, "none", "the nearest colour"},
};
constexpr Dither DEFAULT_DITHER = DITHER_NAMES[0].mode;

// The dither called `name`; false when there is none.
inline bool dither_named(const char *name, Dither &mode)
{
    for (const DitherName &d : DITHER_NAMES)
        if (std::strcmp(d.name, name) == 0) return mode = d.mode, true;
    return false;
}

// One value a pixel, rows top to bottom. A pixel of exactly one of the
// colours keeps it in every mode; a fixed pixel is value 0. `best` works
// bands of rows by `run` on up to `threads` threads; its picture does not
// depend on their number.
std::vector<uint8_t> dither(const Scene &scene, const PictureColours &colours, Dither mode, int threads = 1,
                            RunTasks run = run_in_turn);

}  // namespace qmg
