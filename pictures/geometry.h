// Geometry: where an image lands on the picture's 320x200 tall pixels, and scaling it there.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/image.h"
#include "pictures/picture.h"
#include "pictures/tasks.h"

namespace qmg {

// 320x200 pixels fill a 4:3 screen, so each is 1.2 times as tall as it is wide.
constexpr double PIXEL_ASPECT = 1.2;

enum class Fit {
    fit,   // the whole image, with black bars
    fill,  // the centre of the image, cropped to fill the screen
};

// Where the image goes: a rectangle of the picture and the part of the image
// (fractions of its width and height) scaled into it.
struct Placement {
    int x = 0, y = 0, width = PICTURE_WIDTH, height = PICTURE_HEIGHT;
    double left = 0, top = 0, right = 1, bottom = 1;
};

// An image whose size is k times 320x200 holds the picture's own pixels, k x k
// each; any other has square pixels and is fitted to the 4:3 screen.
bool is_native_size(int width, int height);
Placement place_image(int width, int height, Fit fit);

// The picture's pixels, 8-bit sRGB and straight alpha: an area average in
// linear light of the image's pixels under each. The bars are opaque black.
// Rows are scaled in bands, by `run` on up to `threads` threads.
std::vector<uint8_t> scale_to_picture(const Image &image, Fit fit, int threads = 1, RunTasks run = run_in_turn);

}  // namespace qmg
