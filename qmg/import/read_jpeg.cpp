// JPEG files through libjpeg-turbo, read scan line by scan line into 8-bit RGBA.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

#include "qmg/import/image.h"

namespace qmg {

namespace {

constexpr long JPEG_MEMORY_MAX = 512L << 20;
constexpr unsigned EXIF_KEPT = 4096;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void on_error(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns about a file cut short or corrupt data and makes up the
// missing pixels; such a file is refused instead.
void on_message(j_common_ptr info, int level)
{
    if (level < 0) on_error(info);
}

// Adobe's CMYK JPEGs store the inks inverted.
void cmyk_to_rgba(uint8_t *row, int width)
{
    for (int x = 0; x < width; ++x) {
        uint8_t *p = row + x * 4;
        int k = p[3];
        p[0] = uint8_t(p[0] * k / 255);
        p[1] = uint8_t(p[1] * k / 255);
        p[2] = uint8_t(p[2] * k / 255);
        p[3] = 0xFF;
    }
}

int find_orientation(jpeg_decompress_struct &info)
{
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            int orientation = exif_orientation(m->data, m->data_length);
            if (orientation != 1) return orientation;
        }
    return 1;
}

// Holds no object with a destructor between setjmp and the reads that may jump back to it.
bool decode(jpeg_decompress_struct &info, JpegErrors &errors, Image &image, int &orientation)
{
    if (setjmp(errors.jump)) return false;
    // The orientation sits in the first entries of the EXIF data.
    jpeg_save_markers(&info, JPEG_APP0 + 1, EXIF_KEPT);
    jpeg_read_header(&info, TRUE);
    check_image_size(info.image_width, info.image_height);
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.rgba.assign(std::size_t(image.width) * image.height * 4, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image.rgba[std::size_t(info.output_scanline) * image.width * 4];
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) cmyk_to_rgba(row, image.width);
    }
    orientation = find_orientation(info);
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

Image read_jpeg(std::FILE *file)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    jpeg_create_decompress(&info);
    // libjpeg's own memory (progressive coefficients, saved markers) is capped
    // apart from the pixels, which the size check bounds.
    info.mem->max_memory_to_use = JPEG_MEMORY_MAX;
    jpeg_stdio_src(&info, file);
    Image image;
    int orientation = 1;
    bool ok;
    try {
        ok = decode(info, errors, image, orientation);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
    if (!ok) throw ImportError(std::string("not a readable JPEG: ") + errors.message);
    apply_orientation(image, orientation);
    return image;
}

}  // namespace qmg
