// Image files for the import tests, written with libpng and libjpeg.
#include "qmg/image_files.h"

#include <png.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

namespace test {

// The input has four bytes a pixel whatever the format; the rows are converted on the way out.
// libpng needs the order kept here: IHDR and palette set first, then png_write_info, the rows from
// top to bottom, and png_write_end.
void write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba, PngFormat format)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed on " + path);
    png_init_io(png, file);
    // These start values describe rgb8, so each case below sets only what differs. `channels` must
    // agree with `type`, as it sizes the row that libpng reads.
    int type = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
    bool grey = false, alpha = false;
    switch (format) {
    case PngFormat::rgb8: break;
    case PngFormat::rgba8: type = PNG_COLOR_TYPE_RGBA, channels = 4, alpha = true; break;
    case PngFormat::grey8: type = PNG_COLOR_TYPE_GRAY, channels = 1, grey = true; break;
    case PngFormat::grey_alpha8: type = PNG_COLOR_TYPE_GRAY_ALPHA, channels = 2, grey = alpha = true; break;
    case PngFormat::rgb16: depth = 16; break;
    case PngFormat::rgba16: type = PNG_COLOR_TYPE_RGBA, channels = 4, alpha = true, depth = 16; break;
    case PngFormat::grey16: type = PNG_COLOR_TYPE_GRAY, channels = 1, grey = true, depth = 16; break;
    case PngFormat::palette8: type = PNG_COLOR_TYPE_PALETTE, channels = 1; break;
    }
    png_set_IHDR(png, info, width, height, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<uint8_t> indices;
    // Each new colour gets the next index in order of first appearance: red, blue, red gives 0, 1,
    // 0. Alpha is ignored. Indices are one byte, so the image may have at most 256 different
    // colours. This has to come before png_write_info, which writes the palette chunk.
    if (format == PngFormat::palette8) {
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            png_color c{rgba[i], rgba[i + 1], rgba[i + 2]};
            std::size_t k = 0;
            while (k < palette.size() &&
                   !(palette[k].red == c.red && palette[k].green == c.green && palette[k].blue == c.blue))
                ++k;
            if (k == palette.size()) palette.push_back(c);
            indices.push_back(uint8_t(k));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    png_write_info(png, info);
    const int bytes = depth / 8;
    // One packed row, reused for every line: 320 pixels of rgba16 take 320 * 4 * 2 = 2560 bytes.
    std::vector<uint8_t> row(std::size_t(width) * channels * bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = &rgba[(std::size_t(y) * width + x) * 4];
            uint8_t samples[4];
            int n = 0;
            if (format == PngFormat::palette8) {
                samples[n++] = indices[std::size_t(y) * width + x];
            } else if (grey) {
                samples[n++] = p[0];
            } else {
                samples[n++] = p[0], samples[n++] = p[1], samples[n++] = p[2];
            }
            if (alpha) samples[n++] = p[3];
            // A 16-bit sample gets the same byte twice, so 0x80 becomes 0x8080, which is 128 * 257
            // = 32896. With equal halves the byte order does not matter and no swap is needed.
            for (int s = 0; s < n; ++s)
                for (int b = 0; b < bytes; ++b) row[(std::size_t(x) * channels + s) * bytes + b] = samples[s];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Takes the same RGBA layout as write_png, but JPEG has no alpha, so the fourth byte of each pixel
// is dropped.
void write_jpeg(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba, int quality,
                int orientation)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // Must follow in_color_space, from which libjpeg derives the stored colour space, and precede
    // the quality and sampling settings, which it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Equal sampling factors keep colour at full resolution; the default halves it both ways and
    // would smear sharp colour edges.
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    if (orientation != 1) {
        // A little-endian TIFF header and one IFD entry: the orientation, a SHORT.
        const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0,
                                1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
        // The IFD offset of 8 counts from the "II", not from the "Exif" prefix, and the
        // orientation's low byte comes first: 6 is stored as 6, 0, 0, 0.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no increment. The cast
    // is needed because JSAMPROW is not const; the row is only read.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t *>(&rgba[std::size_t(info.next_scanline) * width * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Expects 320 * 200 values, each an index into `colours`. Integer division repeats a value over
// its block: with 5x6 blocks, image pixel (7, 13) shows picture pixel (1, 2), which is value 2 *
// 320 + 1 = 641.
std::vector<uint8_t> draw_values(const std::vector<uint8_t> &values, const qmg::PictureColours &colours, int block_w,
                                 int block_h)
{
    const int w = 320 * block_w, h = 200 * block_h;
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const qmg::Rgb8 &c = colours[values[std::size_t(y / block_h) * 320 + x / block_w]];
            uint8_t *p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return rgba;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on every
// platform.
std::vector<uint8_t> busy_values(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> values(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // In the right half a pixel has one chance in eight of a fresh draw and otherwise
            // copies its left neighbour. Column 160 draws afresh, so no run carries over from the
            // left half and values[i - 1] stays within the row.
            std::size_t i = std::size_t(y) * 320 + x;
            // Left half single dots, right half runs of 1 to 16 pixels.
            if (x < 160 || x == 160 || random() % 8 == 0)
                values[i] = uint8_t(random() % 4);
            else
                values[i] = values[i - 1];
        }
    return values;
}

std::vector<uint8_t> png_header(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    // Points behind the length field, because a PNG chunk's checksum covers its type and data but
    // not its length.
    const std::size_t chunk = file.size();
    // PNG numbers have the high byte first: 100000 is written as 00 01 86 A0.
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(v >> shift));
    };
    for (char c : {'I', 'H', 'D', 'R'}) file.push_back(uint8_t(c));
    put32(width);
    put32(height);
    // Eight bits a sample, colour type 2 (RGB), then standard compression and filtering and no
    // interlacing. With the two sizes these make up the 13 bytes promised above.
    for (uint8_t b : {8, 2, 0, 0, 0}) file.push_back(b);
    // The checksum is computed before put32 appends anything, so the pointer into `file` is still
    // valid when crc32 reads through it.
    put32(uint32_t(crc32(0, &file[chunk], uInt(file.size() - chunk))));
    put32(0);
    for (char c : {'I', 'D', 'A', 'T'}) file.push_back(uint8_t(c));
    return file;
}

std::vector<uint8_t> plain_image(int width, int height, qmg::Rgb8 colour, uint8_t alpha)
{
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
    // The colour is stored as given, not multiplied by alpha, which is how PNG defines its
    // samples.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = colour.r, rgba[i + 1] = colour.g, rgba[i + 2] = colour.b, rgba[i + 3] = alpha;
    return rgba;
}

}  // namespace test
