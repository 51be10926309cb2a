// Geometry: where an image lands on the picture's 320x200 tall pixels, and scaling it there.
#include "qmg/import/geometry.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

namespace qmg {

namespace {
// The screen in square units: 320 wide, 200 rows of 1.2 each.
constexpr double SCREEN_WIDTH = PICTURE_WIDTH;
constexpr double SCREEN_HEIGHT = PICTURE_HEIGHT * PIXEL_ASPECT;
}  // namespace

bool is_native_size(int width, int height)
{
    return width % PICTURE_WIDTH == 0 && height % PICTURE_HEIGHT == 0 &&
           width / PICTURE_WIDTH == height / PICTURE_HEIGHT;
}

Placement place_image(int width, int height, Fit fit)
{
    Placement p;
    if (is_native_size(width, height)) return p;
    if (fit == Fit::fit) {
        double scale = std::min(SCREEN_WIDTH / width, SCREEN_HEIGHT / height);
        p.width = std::clamp(int(std::lround(width * scale)), 1, int(PICTURE_WIDTH));
        p.height = std::clamp(int(std::lround(height * scale / PIXEL_ASPECT)), 1, int(PICTURE_HEIGHT));
        p.x = (PICTURE_WIDTH - p.width) / 2;
        p.y = (PICTURE_HEIGHT - p.height) / 2;
    } else {
        double scale = std::max(SCREEN_WIDTH / width, SCREEN_HEIGHT / height);
        double kept_width = SCREEN_WIDTH / scale / width, kept_height = SCREEN_HEIGHT / scale / height;
        p.left = (1 - kept_width) / 2;
        p.right = 1 - p.left;
        p.top = (1 - kept_height) / 2;
        p.bottom = 1 - p.top;
    }
    return p;
}

std::vector<uint8_t> scale_to_picture(const Image &image, Fit fit)
{
    constexpr int stride = PICTURE_WIDTH * 4;
    std::vector<uint8_t> picture(std::size_t(stride) * PICTURE_HEIGHT, 0);
    Placement p = place_image(image.width, image.height, fit);
    // The box filter averages exactly the pixels under each target pixel when
    // the ratio is whole, so images made of whole blocks come out unchanged.
    int ok = stbir_resize_region(image.rgba.data(), image.width, image.height, image.width * 4,
                                 &picture[std::size_t(p.y) * stride + p.x * 4], p.width, p.height, stride,
                                 STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                 STBIR_FILTER_BOX, STBIR_COLORSPACE_SRGB, nullptr, float(p.left), float(p.top),
                                 float(p.right), float(p.bottom));
    if (!ok) throw ImportError("the image could not be scaled");
    return picture;
}

}  // namespace qmg
