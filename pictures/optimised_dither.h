// The optimising dither: a picture changed pixel by pixel while that lowers the error the eye sees.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour.h"
#include "pictures/scene.h"
#include "pictures/tasks.h"

namespace qmg {

// Improves `values`, a picture of `scene` in `colours` (floyd's, say), against
// `reference` (blurred_lab of the scene): each pixel is tried in the other
// colours and swapped with its neighbours, and a change is kept when it
// lowers the picture's error; passes visit the pixels near the last changes
// until one changes under 0.1% of the pixels. Fixed pixels stay as they are.
// Bands of rows are worked by `run` on up to `threads` threads; the picture
// does not depend on their number, and its error is never above the start's.
// Returns the picture's error (picture_error's measure) as the search kept it.
double optimise_dither(const Scene &scene, const std::vector<Lab> &reference, const PictureColours &colours,
                       std::vector<uint8_t> &values, int threads = 1, RunTasks run = run_in_turn);

}  // namespace qmg
