// PNG files through libpng, read row by row into 8-bit RGBA.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "qmg/import/image.h"

namespace qmg {

namespace {

constexpr png_alloc_size_t PNG_CHUNK_MAX = 8 << 20;

// Known chunks that say nothing about the pixels as they are read here (gamma
// and colour profiles are not applied): five bytes each, the name and a zero.
const png_byte unused_chunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0tIME\0pHYs\0oFFs\0"
                                 "sBIT\0sRGB\0gAMA\0cHRM\0bKGD";

struct PngErrors {
    std::jmp_buf jump;
    char message[200] = "";
};

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    auto *errors = static_cast<PngErrors *>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Holds no object with a destructor between setjmp and the reads that may
// jump back to it; `image` belongs to the caller.
bool decode(png_structp png, png_infop info, PngErrors &errors, Image &image)
{
    if (setjmp(errors.jump)) return false;
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    check_image_size(width, height);  // throws before any longjmp can come
    int colour_type = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row layout");
    image.width = int(width);
    image.height = int(height);
    image.rgba.assign(std::size_t(width) * height * 4, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &image.rgba[std::size_t(y) * width * 4], nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

Image read_png(std::FILE *file)
{
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (!png) throw ImportError("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw ImportError("out of memory");
    }
    png_init_io(png, file);
    // A chunk may claim any length up to 2 GB, and libpng would allocate it
    // whole before reading it. Chunks the pixels do not need are skipped
    // unread; the rest may not come near this size.
    png_set_chunk_malloc_max(png, PNG_CHUNK_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused_chunks, sizeof unused_chunks / 5);
    Image image;
    bool ok;
    try {
        ok = decode(png, info, errors, image);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) throw ImportError(std::string("not a readable PNG: ") + errors.message);
    return image;
}

}  // namespace qmg
