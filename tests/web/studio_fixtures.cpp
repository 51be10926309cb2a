// The browser tests' native side: the images they open in the page, and the
// engine's own ranking of an image's palettes and backgrounds to hold the
// page's grid to.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pictures/colour_search.h"
#include "pictures/geometry.h"
#include "qmg/import/image.h"
#include "qmg/image_files.h"

namespace {

// A photograph's kind of content: smooth light, hues, edges and fine detail,
// and (with alpha) a soft-edged hole.
std::vector<uint8_t> scene(int width, int height, bool alpha)
{
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = double(x) / width, v = double(y) / height;
            uint8_t *p = &rgba[(std::size_t(y) * width + x) * 4];
            // Distance is taken in fractions of width and height, so the rings stretch with the
            // image; sine repeats every 2π, which puts them 2π/30, about 0.21, apart.
            double ring = std::sin(30 * std::hypot(u - 0.3, v - 0.6));
            p[0] = uint8_t(255 * u);
            // ring lies within -1 to 1 and 1 - v within 0 to 1, so the result stays in a byte; the
            // rings fade towards mid-level at the bottom.
            p[1] = uint8_t(127.5 + 127.5 * ring * (1 - v));
            // Stripes eight pixels wide whatever the image size: x 0 to 7 gets 70% of the blue, x
            // 8 to 15 all of it.
            p[2] = uint8_t(255 * v * (x / 8 % 2 ? 1 : 0.7));
            double d = std::hypot(u - 0.6, v - 0.4);
            // Clear up to d = 0.15, about half opaque at 0.25, opaque from 0.3625 (0.15 +
            // 255/1200). The clamp comes before the cast because a double outside a byte's range
            // has no defined conversion.
            p[3] = alpha ? uint8_t(std::clamp((d - 0.15) * 1200, 0.0, 255.0)) : 255;
        }
    return rgba;
}

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// dir has to exist already, as opening an output stream creates no directories.
void images(const std::string &dir)
{
    using test::PngFormat;
    auto picture_values = test::busy_values(7);
    test::write_png(dir + "/native.png", 640, 400,
                    test::draw_values(picture_values, qmg::palette_colours(1, 9), 2, 2));
    test::write_png(dir + "/photo.png", 800, 600, scene(800, 600, false));
    test::write_png(dir + "/alpha.png", 640, 480, scene(640, 480, true), PngFormat::rgba8);
    test::write_png(dir + "/wide.png", 1200, 300, scene(1200, 300, false));
    test::write_png(dir + "/tall.png", 300, 900, scene(300, 900, false));
    test::write_jpeg(dir + "/photo.jpg", 800, 600, scene(800, 600, false), 90);
    test::write_jpeg(dir + "/turned.jpg", 600, 800, scene(600, 800, false), 90, 6);
    test::write_jpeg(dir + "/twelve-megapixels.jpg", 4000, 3000, scene(4000, 3000, false), 90);

    // Reads back the photo.png written above, so it must stay after that call. Half the bytes keep
    // the PNG header but lose the end of the pixel data.
    std::ifstream in(dir + "/photo.png", std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png.resize(png.size() / 2);
    write_bytes(dir + "/cut-short.png", png);
    // At four bytes a pixel this size would take 40 GB, so only a header is asked for.
    write_bytes(dir + "/huge.png", test::png_header(100000, 100000));
    write_bytes(dir + "/notes.txt", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
}

// Ranks with both palette and background left to the engine, and prints one "palette background"
// pair a line in the engine's order. Standard output carries nothing else; messages go to standard
// error.
int rank(const std::string &path, const std::string &dither, const std::string &fit)
{
    qmg::Dither mode;
    if (!qmg::dither_named(dither.c_str(), mode)) {
        std::cerr << "studio_fixtures: no dither " << dither << "\n";
        return 2;
    }
    // Any word but "fill" means fit, whereas an unknown dither ends with status 2.
    std::vector<uint8_t> pixels = qmg::scale_to_picture(qmg::read_image(path), fit == "fill" ? qmg::Fit::fill : qmg::Fit::fit);
    for (const qmg::RankedColours &r : qmg::rank_colours(pixels, qmg::CHOOSE, qmg::CHOOSE, mode))
        std::cout << r.palette << " " << r.background << "\n";
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "images") {
        images(args[1]);
        return 0;
    }
    if (args.size() == 4 && args[0] == "rank") return rank(args[1], args[2], args[3]);
    std::cerr << "usage: studio_fixtures images DIR | rank IMAGE DITHER fit|fill\n";
    return 2;
}
