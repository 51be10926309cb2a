// The optimising dither: never worse than the floyd picture it starts from, the same at any
// number of threads, and its own count of the error the one measured from scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pictures/dither.h"
#include "pictures/optimised_dither.h"
#include "pictures/picture_error.h"
#include "qmg/work_pool.h"

namespace {

struct Case {
    const char *what;
    int width, height, palette, background;
    // sRGB 0..255 and alpha of the pixel at (x, y)
    std::function<void(int x, int y, uint8_t *rgba)> paint;
};

// A hash of position and salt instead of a random generator, so the picture is the same in each
// run and whatever order the pixels are painted in. Unsigned arithmetic wraps by definition, and
// the shifts carry high bits down into the low byte, the only part returned. A different salt for
// each channel keeps red, green and blue from being equal.
uint8_t noise(int x, int y, int salt)
{
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(salt) * 83492791u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return uint8_t(h);
}

// The second test takes cases[2] by its index, so a case put in before the hue ramp would change
// what that test runs on.
const Case cases[] = {
    {"colour noise", 64, 40, 1, 0, [](int x, int y, uint8_t *p) {
         p[0] = noise(x, y, 1), p[1] = noise(x, y, 2), p[2] = noise(x, y, 3), p[3] = 255;
     }},
    {"grey ramp, rows not a whole number of bands", 50, 37, 3, 0, [](int x, int, uint8_t *p) {
         // x ends at 49, so the ramp covers the full range: 0 at the left, 10 * 255 / 49 = 52 at
         // column 10, 255 at the right.
         p[0] = p[1] = p[2] = uint8_t(x * 255 / 49), p[3] = 255;
     }},
    {"hue ramp over a dark one", 80, 48, 4, 1, [](int x, int y, uint8_t *p) {
         // The products stay in a byte: x * 3 reaches 237 and y * 5 reaches 235.
         p[0] = uint8_t(x * 3), p[1] = uint8_t(255 - x * 3), p[2] = uint8_t(y * 5), p[3] = 255;
     }},
    {"hard edges: a disc on a field", 60, 44, 0, 15, [](int x, int y, uint8_t *p) {
         bool disc = std::hypot(x - 30, y - 22) < 14;
         p[0] = disc ? 200 : 40, p[1] = disc ? 30 : 140, p[2] = disc ? 60 : 90, p[3] = 255;
     }},
    {"line art, antialiased, on a palette without black", 64, 40, 3, 8, [](int x, int y, uint8_t *p) {
         // d is 0 in the middle of a dark ring and 0.5 between rings, with a ring every 5 pixels
         // from the centre. The factor 1.6 makes the light part saturate: d = 0.25 gives 204, and
         // from d = 0.3125 on the clamp holds it at 255. The values between are the soft edges.
         double d = std::fabs(std::fmod(std::hypot(x - 32, y - 20) / 5, 1.0) - 0.5);
         p[0] = p[1] = p[2] = uint8_t(std::clamp(d * 2 * 255 * 1.6, 0.0, 255.0)), p[3] = 255;
     }},
    {"half transparent: the left half is plain background", 40, 24, 2, 1, [](int x, int y, uint8_t *p) {
         // Pixels with alpha 0 still get varied colours, which must not show through in the scene.
         p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 10), p[2] = 120, p[3] = x < 20 ? 0 : 255;
     }},
    {"tiny: smaller than the blur", 5, 3, 5, 0, [](int x, int y, uint8_t *p) {
         p[0] = uint8_t(x * 60), p[1] = uint8_t(y * 100), p[2] = 30, p[3] = 255;
     }},
};

qmg::Scene scene_of(const Case &c, const qmg::PictureColours &colours)
{
    std::vector<uint8_t> rgba(std::size_t(c.width) * c.height * 4);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.paint(x, y, &rgba[(std::size_t(y) * c.width + x) * 4]);
    return qmg::compose_scene(qmg::make_layer(rgba, c.width, c.height), colours[0]);
}

TEST(OptimisedDither, NeverWorseThanFloydTheSameAtAnyThreadsAndItsCountIsExact)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qmg::PictureColours colours = qmg::palette_colours(c.palette, c.background);
        const qmg::Scene scene = scene_of(c, colours);
        const std::vector<qmg::Lab> reference = qmg::blurred_lab(scene.pixels, c.width, c.height);
        // The measure from scratch, independent of the running count that optimise_dither keeps
        // while it changes pixels.
        auto error = [&](const std::vector<uint8_t> &values) {
            return qmg::picture_error(reference, values, c.width, c.height, colours);
        };
        const std::vector<uint8_t> floyd = qmg::dither(scene, colours, qmg::Dither::floyd);
        // optimise_dither works in place, so it gets a copy and floyd stays available for the
        // comparison.
        std::vector<uint8_t> one = floyd;
        const double counted = qmg::optimise_dither(scene, reference, colours, one, 1, qmg::run_in_turn);
        // The count may drift by rounding, hence the relative part; the absolute part keeps the
        // check usable when the error is close to 0.
        EXPECT_NEAR(counted, error(one), 1e-5 * error(one) + 1e-9);
        EXPECT_LT(error(one), error(floyd));
        // Dither::best on 8 threads has to give the same bytes as floyd followed by the optimiser
        // on one thread. EXPECT_TRUE is used because EXPECT_EQ would print both pictures on a
        // failure.
        EXPECT_TRUE(one == qmg::dither(scene, colours, qmg::Dither::best, 8, qmg::run_tasks));
        // A fixed pixel has to keep value 0, the index of the background, even where another value
        // would lower the error of its neighbours.
        for (std::size_t i = 0; i < one.size(); ++i)
            if (scene.fixed[i]) ASSERT_EQ(one[i], 0) << "fixed pixel " << i;
    }
}

// A picture already at its least error, and one from worse starts, are not made worse.
TEST(OptimisedDither, KeepsAnExactPictureAndImprovesAnyStart)
{
    const Case &c = cases[2];
    const qmg::PictureColours colours = qmg::palette_colours(c.palette, c.background);
    const qmg::Scene scene = scene_of(c, colours);
    const std::vector<qmg::Lab> reference = qmg::blurred_lab(scene.pixels, c.width, c.height);
    const double floyd = qmg::picture_error(reference, qmg::dither(scene, colours, qmg::Dither::floyd), c.width,
                                            c.height, colours);
    // Both starts have to improve on themselves and also end within 2% of plain floyd, so the
    // optimiser may not get stuck near a poor start.
    for (qmg::Dither start : {qmg::Dither::none, qmg::Dither::bayer}) {
        std::vector<uint8_t> values = qmg::dither(scene, colours, start);
        const double before = qmg::picture_error(reference, values, c.width, c.height, colours);
        const double after = qmg::optimise_dither(scene, reference, colours, values);
        EXPECT_LT(after, before);
        EXPECT_LT(after, floyd * 1.02) << "from mode " << int(start);
    }
    // The scene drawn in the four colours: its picture is its own optimum.
    std::vector<uint8_t> values = qmg::dither(scene, colours, qmg::Dither::none);
    qmg::Scene exact = scene;
    // Turns each pixel into the exact linear colour of the value chosen for it. The reference
    // blurred from these pixels is then the one the values themselves produce.
    for (std::size_t i = 0; i < values.size(); ++i) exact.pixels[i] = qmg::to_linear(colours[values[i]]);
    std::vector<uint8_t> kept = values;
    // Exactly 0.0, with no tolerance: scene and picture hold the same colours, so no difference
    // may be left. kept is a copy because a wrongly accepted change would be written into it.
    EXPECT_EQ(qmg::optimise_dither(exact, qmg::blurred_lab(exact.pixels, c.width, c.height), colours, kept), 0.0);
    EXPECT_TRUE(kept == values);
}

}  // namespace
