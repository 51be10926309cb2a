// Images as pixels: the sizes an import takes.
#include "pictures/image.h"

namespace qmg {

void check_image_size(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        throw ImportError("the image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (width * height > IMAGE_PIXELS_MAX)
        throw ImportError("the image is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                          " (at most 50 million pixels)");
}

}  // namespace qmg
