// Indexed PNG images, made in memory with libpng.
#include "qmg/png_image.h"

#include <png.h>

#include <csetjmp>

namespace qmg {

namespace {

struct PngOutput {
    std::vector<uint8_t> *bytes;
    std::string *error;
};

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *output = static_cast<PngOutput *>(png_get_io_ptr(png));
    output->bytes->insert(output->bytes->end(), data, data + length);
}

void flush_nothing(png_structp) {}

void record_error(png_structp png, png_const_charp message)
{
    auto *output = static_cast<PngOutput *>(png_get_error_ptr(png));
    *output->error = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

bool encode_png(const IndexedImage &image, std::vector<uint8_t> &png_bytes, std::string &error)
{
    png_bytes.clear();
    PngOutput output{&png_bytes, &error};
    std::vector<png_color> palette;
    for (const host::Rgb &c : image.palette)
        palette.push_back(png_color{c.red, c.green, c.blue});
    std::size_t row_bytes = (static_cast<std::size_t>(image.width) * image.bit_depth + 7) / 8;
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<std::size_t>(y)] = image.pixels.data() + static_cast<std::size_t>(y) * row_bytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, record_error, ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Everything libpng may jump out of is set up above, so nothing is left half-built.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        png_bytes.clear();
        return false;
    }
    png_set_write_fn(png, &output, append_bytes, flush_nothing);
    // Four colours in large runs pack well even at the fastest level, and a
    // small window finds the rows a scaled picture repeats: little state is
    // made and cleared for each of many small images.
    png_set_compression_level(png, 1);
    png_set_compression_mem_level(png, 5);
    png_set_compression_window_bits(png, 13);
    png_set_compression_window_bits(png, 13);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bit_depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace qmg
