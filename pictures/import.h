// Import: an image's pixels made into a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/colour_search.h"
#include "pictures/geometry.h"
#include "pictures/image.h"

namespace qmg {

struct ImportOptions {
    int palette = CHOOSE;     // 0 to 5
    int background = CHOOSE;  // 0 to 15
    Dither dither = DEFAULT_DITHER;
    Fit fit = Fit::fit;
    int threads = 1;  // for scaling and the colour search of this one image
    RunTasks run = run_in_turn;  // how those threads are had
    bool ranking = false;        // also keep the search's ranking of the palettes and backgrounds
};

struct ImportedPicture {
    DitheredPicture picture;
    std::vector<uint8_t> file;            // the whole picture file
    std::vector<RankedColours> ranking;  // with options.ranking: as rank_colours ranks the allowed ones
};

// `image` is freed once it is scaled. Throws ImportError.
ImportedPicture import_pixels(Image image, const ImportOptions &options);
// The same from the picture's pixels as scale_to_picture gave them for
// options.fit: one who tries many options scales an image once.
ImportedPicture import_scaled(const std::vector<uint8_t> &pixels, const ImportOptions &options);

}  // namespace qmg
