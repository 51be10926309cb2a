// Geometry: where an image lands on the picture's 320x200 tall pixels, and scaling it there.
#include "pictures/geometry.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures/tasks.h"

namespace qmg {

namespace {
// The screen in square units: 320 wide, 200 rows of 1.2 each.
constexpr double SCREEN_WIDTH = PICTURE_WIDTH;
constexpr double SCREEN_HEIGHT = PICTURE_HEIGHT * PIXEL_ASPECT;
constexpr int SCALE_BANDS = 8;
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

std::vector<uint8_t> scale_to_picture(const Image &image, Fit fit, int threads, RunTasks run)
{
    constexpr int stride = PICTURE_WIDTH * 4;
    // The bars are black, as a film is shown on a screen of another shape:
    // they are part of the scene, and come out in the colour nearest black.
    std::vector<uint8_t> picture(std::size_t(stride) * PICTURE_HEIGHT, 0);
    for (std::size_t i = 3; i < picture.size(); i += 4) picture[i] = 255;
    const Placement p = place_image(image.width, image.height, fit);
    // Bands of rows, scaled side by side; always the same bands, so the
    // picture does not depend on the number of threads.
    const int bands = std::min(SCALE_BANDS, p.height);
    std::vector<int> failed(std::size_t(bands), 0);
    run(std::size_t(bands), unsigned(std::max(threads, 1)), [&](std::size_t band) {
        const int first = p.height * int(band) / bands, end = p.height * int(band + 1) / bands;
        const double top = p.top + (p.bottom - p.top) * first / p.height;
        const double bottom = p.top + (p.bottom - p.top) * end / p.height;
        // The box filter averages exactly the pixels under each target pixel
        // when the ratio is whole, so images made of whole blocks come out unchanged.
        failed[band] = !stbir_resize_region(
            image.rgba.data(), image.width, image.height, image.width * 4,
            &picture[std::size_t(p.y + first) * stride + p.x * 4], p.width, end - first, stride, STBIR_TYPE_UINT8, 4, 3,
            0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_FILTER_BOX, STBIR_COLORSPACE_SRGB, nullptr,
            float(p.left), float(top), float(p.right), float(bottom));
    });
    if (std::count(failed.begin(), failed.end(), 1)) throw ImportError("the image could not be scaled");
    return picture;
}

}  // namespace qmg
