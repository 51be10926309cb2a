// Colour search: the palette and background that show an image best, and the picture in them.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/dither.h"
#include "pictures/tasks.h"

namespace qmg {

constexpr int CHOOSE = -1;  // a palette or background to be chosen by the search

struct DitheredPicture {
    int palette = 0, background = 0;
    std::vector<uint8_t> values;  // 320x200 pixel values 0 to 3
};

// One palette and background as the search ranks it.
struct RankedColours {
    int palette, background;
    double error;  // at the last size it was judged at
};

// Every allowed combination, best first, in the search's order: those kept to
// the last judged size first, then those ruled out at each smaller size. An
// image of only one combination's colours has that one first, as choose_colours chooses it.
std::vector<RankedColours> rank_colours(const std::vector<uint8_t> &rgba, int palette, int background, Dither mode,
                                        int threads = 1, RunTasks run = run_in_turn);

// `rgba`: the picture's 320x200 pixels from scale_to_picture. Tries every
// allowed palette and background, the best of them after dithering, by
// `run` on up to `threads` threads. An image of only one combination's colours gets that
// combination, exactly.
// With `ranking`, it also gets what rank_colours gives, from the same search.
DitheredPicture choose_colours(const std::vector<uint8_t> &rgba, int palette, int background, Dither mode,
                               int threads = 1, RunTasks run = run_in_turn,
                               std::vector<RankedColours> *ranking = nullptr);

}  // namespace qmg
