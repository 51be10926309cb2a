// Where an image lands on the picture: bars for --fit, the centre for --fill, alpha over the background.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "qmg/image_files.h"
#include "qmg/import/import.h"

namespace {

using qmg::Dither;
using qmg::Fit;

const qmg::PictureColours colours = qmg::palette_colours(1, 9);  // blue, green, red, brown

qmg::ImportedPicture import_png(const std::string &path, Fit fit, Dither mode = Dither::none)
{
    qmg::ImportOptions options;
    options.palette = 1;
    options.background = 9;
    options.fit = fit;
    options.dither = mode;
    return qmg::import_image(path, options);
}

// The picture holds `inside` in the rectangle and `outside` around it, but
// for `margin` pixels each side of its edges.
void expect_rectangle(const std::vector<uint8_t> &values, int left, int top, int right, int bottom, uint8_t inside,
                      uint8_t outside, int margin = 0)
{
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool in = x >= left && x < right && y >= top && y < bottom;
            bool near_edge = x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin &&
                             !(x >= left + margin && x < right - margin && y >= top + margin && y < bottom - margin);
            if (near_edge) continue;
            uint8_t v = values[std::size_t(y) * 320 + x];
            if (v != (in ? inside : outside) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(v);
        }
}

// The bars are black, part of the scene: they come out in the palette's
// colour nearest black (red here, not the light blue background).
TEST(ImportGeometry, FitKeepsTheWholeImageWithBlackBars)
{
    struct Row {
        const char *what;
        int width, height;
        int left, top, right, bottom;  // where the image lands
    };
    const Row rows[] = {
        {"wide 640x240: bars above and below", 640, 240, 0, 50, 320, 150},
        {"tall 300x900: bars left and right", 300, 900, 120, 0, 200, 200},
        {"4:3 400x300: no bars", 400, 300, 0, 0, 320, 200},
        {"tiny 4:3 4x3: no bars", 4, 3, 0, 0, 320, 200},
    };
    const uint8_t nearest_black = 2;
    ScratchDir dir;
    for (const Row &row : rows)
        for (const qmg::DitherName &mode : qmg::DITHER_NAMES) {
            SCOPED_TRACE(::testing::Message() << row.what << ", " << mode.name);
            test::write_png(dir.path("f.png"), row.width, row.height, test::plain_image(row.width, row.height, colours[1]));
            std::vector<uint8_t> values = import_png(dir.path("f.png"), Fit::fit, mode.mode).picture.values;
            if (mode.mode == Dither::bayer) {
                // Black lies just off the red-blue mixtures: the ordered dither strews a few blue dots.
                int bars = 0, red = 0;
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 320; ++x)
                        if (x < row.left || x >= row.right || y < row.top || y >= row.bottom)
                            ++bars, red += values[std::size_t(y) * 320 + x] == nearest_black;
                EXPECT_GE(red, bars * 8 / 10);
                continue;
            }
            // The optimiser may darken the image's edge towards the bars, as the blurred scene is there.
            expect_rectangle(values, row.left, row.top, row.right, row.bottom, 1, nearest_black,
                             mode.mode == Dither::best ? 3 : 0);
        }
    // With the colours chosen, a palette with black gives black bars.
    test::write_png(dir.path("wide.png"), 640, 240, test::plain_image(640, 240, {0x55, 0xFF, 0xFF}));
    qmg::ImportOptions options;
    qmg::ImportedPicture chosen = qmg::import_image(dir.path("wide.png"), options);
    qmg::PictureColours shown = qmg::palette_colours(chosen.picture.palette, chosen.picture.background);
    EXPECT_TRUE(shown[chosen.picture.values[0]] == (qmg::Rgb8{0, 0, 0}));
    EXPECT_TRUE(shown[chosen.picture.values[100 * 320 + 160]] == (qmg::Rgb8{0x55, 0xFF, 0xFF}));
}

TEST(ImportGeometry, FillKeepsTheCentre)
{
    struct Row {
        const char *what;
        int width, height;
        int left, top, right, bottom;  // what of the image should be kept
    };
    const Row rows[] = {
        {"wide 1200x300", 1200, 300, 400, 0, 800, 300},
        {"tall 300x1200", 300, 1200, 0, 488, 300, 712},
        {"4:3 1600x1200", 1600, 1200, 0, 0, 1600, 1200},
    };
    ScratchDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> rgba = test::plain_image(row.width, row.height, colours[1]);
        for (int y = row.top; y < row.bottom; ++y)
            for (int x = row.left; x < row.right; ++x) {
                uint8_t *p = &rgba[(std::size_t(y) * row.width + x) * 4];
                p[0] = colours[3].r, p[1] = colours[3].g, p[2] = colours[3].b;
            }
        test::write_png(dir.path("f.png"), row.width, row.height, rgba);
        expect_rectangle(import_png(dir.path("f.png"), Fit::fill).picture.values, 0, 0, 320, 200, 3, 3);
        // With --fit, the rest of the image shows too.
        qmg::ImportedPicture fitted = import_png(dir.path("f.png"), Fit::fit);
        bool other = std::find(fitted.picture.values.begin(), fitted.picture.values.end(), 1) != fitted.picture.values.end();
        EXPECT_EQ(other, row.width != 1600);
    }
}

TEST(ImportGeometry, TransparentPixelsAreTheBackgroundAndHalfAlphaMixesInLinearLight)
{
    ScratchDir dir;
    // Left half fully transparent red, right half opaque green.
    std::vector<uint8_t> rgba = test::plain_image(320, 200, colours[2]);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 160; ++x) {
            uint8_t *p = &rgba[(std::size_t(y) * 320 + x) * 4];
            p[0] = 0xFF, p[1] = p[2] = p[3] = 0;
        }
    test::write_png(dir.path("half.png"), 320, 200, rgba, test::PngFormat::rgba8);
    for (const qmg::DitherName &mode : qmg::DITHER_NAMES) {
        SCOPED_TRACE(mode.name);
        expect_rectangle(import_png(dir.path("half.png"), Fit::fit, mode.mode).picture.values, 160, 0, 320, 200, 2, 0);
    }

    // White at alpha 128 over black is half the light: the dots average half
    // of white in linear light (mixing in sRGB would give about a fifth).
    test::write_png(dir.path("veil.png"), 320, 200, test::plain_image(320, 200, {255, 255, 255}, 128),
                    test::PngFormat::rgba8);
    qmg::ImportOptions options;
    options.palette = 3;
    options.background = 0;
    for (Dither mode : {Dither::floyd, Dither::bayer, Dither::best}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(mode));
        options.dither = mode;
        qmg::ImportedPicture picture = qmg::import_image(dir.path("veil.png"), options);
        qmg::PictureColours shown = qmg::palette_colours(3, 0);
        double light = 0;
        for (uint8_t v : picture.picture.values) {
            qmg::Linear c = qmg::to_linear(shown[v]);
            light += (c.r + c.g + c.b) / 3;
        }
        EXPECT_NEAR(light / (320 * 200), 128 / 255.0, 0.03);
    }
}

}  // namespace
