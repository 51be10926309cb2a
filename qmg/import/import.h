// Import: an image file made into a picture.
#pragma once

#include <string>

#include "pictures/import.h"

namespace qmg {

// Throws ImportError.
ImportedPicture import_image(const std::string &path, const ImportOptions &options);

}  // namespace qmg
