// What the bench measures qmg import's dithers against: a slow optimiser run to
// convergence, and a bound no picture in four colours can beat.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour.h"
#include "pictures/scene.h"

namespace bench {

// The least error found by direct search, each trial's change of the error
// worked out exactly: toggles and swaps with all eight neighbours until a
// pass changes nothing, started from `start` and from `restarts` pictures
// of random pixels (a fixed seed), the best of them. Returns its error.
double reference_dither(const qmg::Scene &scene, const std::vector<qmg::Lab> &reference,
                        const qmg::PictureColours &colours, const std::vector<uint8_t> &start, int restarts,
                        std::vector<uint8_t> &values);

// Each blurred pixel is some mixture of the four colours: the mean over the
// pixels of the distance from the reference to the nearest mixture, found
// by a grid and then finer steps between pairs of colours.
double error_bound(const std::vector<qmg::Lab> &reference, const qmg::PictureColours &colours);

}  // namespace bench
