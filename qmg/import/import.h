// Import: an image file made into a picture.
#pragma once

#include <string>
#include <vector>

#include "qmg/import/colour_search.h"
#include "qmg/import/geometry.h"

namespace qmg {

struct ImportOptions {
    int palette = CHOOSE;     // 0 to 5
    int background = CHOOSE;  // 0 to 15
    Dither dither = Dither::floyd;
    Fit fit = Fit::fit;
    int threads = 1;  // for scaling and the colour search of this one image
};

struct ImportedPicture {
    DitheredPicture picture;
    std::vector<uint8_t> file;  // the whole picture file
};

// Throws ImportError.
ImportedPicture import_image(const std::string &path, const ImportOptions &options);

}  // namespace qmg
