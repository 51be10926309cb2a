// Image files for the import tests, written with libpng and libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/colour.h"

namespace test {

enum class PngFormat { rgb8, rgba8, grey8, grey_alpha8, rgb16, rgba16, grey16, palette8 };

// `rgba`: width x height pixels, 8-bit; a 16-bit format stores each value v as v * 257,
// a grey one takes the red sample.
void write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba,
               PngFormat format = PngFormat::rgb8);

// orientation 1 writes no EXIF marker.
void write_jpeg(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba, int quality = 95,
                int orientation = 1);

// The picture's pixel values drawn as an image, each pixel a block_w x block_h block.
std::vector<uint8_t> draw_values(const std::vector<uint8_t> &values, const qmg::PictureColours &colours,
                                 int block_w, int block_h);

// 320x200 values in which all four occur, in single dots and in runs.
std::vector<uint8_t> busy_values(unsigned seed);

// A PNG signature, an IHDR chunk of the given size and the start of an IDAT
// chunk: all that libpng reads before it tells the size.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height);

// An image of one colour.
std::vector<uint8_t> plain_image(int width, int height, qmg::Rgb8 colour, uint8_t alpha = 255);

}  // namespace test
