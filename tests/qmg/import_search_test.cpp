// The colour search: auto finds a palette and background as good as the best of all 96.
#include <gtest/gtest.h>

#include <cmath>

#include "pictures/colour_search.h"
#include "pictures/picture_error.h"
#include "qmg/work_pool.h"

namespace {

// 320x200 straight-alpha pixels from a function of x and y in 0..1.
template <typename Paint>
std::vector<uint8_t> painted(Paint paint)
{
    std::vector<uint8_t> rgba(320 * 200 * 4);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t *p = &rgba[(std::size_t(y) * 320 + x) * 4];
            // x and y reach at most 319/320 and 199/200, never 1. The painter sets only the three
            // colour samples; the alpha is filled in after it.
            paint(x / 320.0, y / 200.0, p);
            p[3] = 255;
        }
    return rgba;
}

// Measures a finished picture at full size against the source laid over colours[0], the
// background. The tests put the pictures they compare through this one measure, so errors of
// different palettes and backgrounds can be set against each other.
double full_error(const std::vector<uint8_t> &rgba, int palette, int background, const std::vector<uint8_t> &values)
{
    qmg::PictureColours colours = qmg::palette_colours(palette, background);
    qmg::Scene scene = qmg::compose_scene(qmg::make_layer(rgba, 320, 200), colours[0]);
    return qmg::picture_error(qmg::blurred_lab(scene.pixels, 320, 200), values, 320, 200, colours);
}

struct Row {
    const char *what;
    std::vector<uint8_t> rgba;
};

// Painted once, during static initialisation, and shared by both tests, which only read them.
const Row rows[] = {
        {"a warm gradient with a dark band", painted([](double x, double y, uint8_t *p) {
             // Red goes from 200 to 254 and green from 0 to 159, so nothing wraps in the
             // conversion to a byte.
             p[0] = uint8_t(200 + 55 * x), p[1] = uint8_t(160 * y), p[2] = uint8_t(y > 0.7 ? 30 : 90 * x);
         })},
        {"green and blue shapes on white", painted([](double x, double y, uint8_t *p) {
             bool disc = std::hypot(x - 0.3, y - 0.5) < 0.25, box = x > 0.6 && x < 0.9 && y > 0.2 && y < 0.8;
             // The disc ends at x = 0.55 and the box begins at 0.6, so they never overlap and the
             // different order of the tests for blue changes nothing.
             p[0] = disc || box ? 20 : 250, p[1] = disc ? 200 : box ? 60 : 250, p[2] = box ? 220 : disc ? 40 : 250;
         })},
};

TEST(ImportSearch, AutoIsAsGoodAsTheBestCombination)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        double best = 1e9;
        for (int p = 0; p < qmg::PALETTE_COUNT; ++p)
            for (int b = 0; b < qmg::BACKGROUND_COUNT; ++b) {
                // With palette and background both given, the search has nothing to choose and
                // just dithers, which makes this loop the exhaustive answer.
                qmg::DitheredPicture one = qmg::choose_colours(row.rgba, p, b, qmg::Dither::floyd);
                best = std::min(best, full_error(row.rgba, p, b, one.values));
            }
        // CHOOSE leaves both to the search, which may pick another pair than the loop did: only
        // the error counts, and it may be 5% above the best, such as 2.1 against 2.0.
        qmg::DitheredPicture chosen = qmg::choose_colours(row.rgba, qmg::CHOOSE, qmg::CHOOSE, qmg::Dither::floyd, 4, qmg::run_tasks);
        EXPECT_LE(full_error(row.rgba, chosen.palette, chosen.background, chosen.values), best * 1.05)
            << "palette " << chosen.palette << ", background " << chosen.background;
    }
}

// With the optimising dither the last few combinations are judged on their
// optimised pictures: the choice is at least as good as optimising floyd's choice.
TEST(ImportSearch, TheOptimisedChoiceIsJudgedOnOptimisedPictures)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        qmg::DitheredPicture floyd = qmg::choose_colours(row.rgba, qmg::CHOOSE, qmg::CHOOSE, qmg::Dither::floyd, 4, qmg::run_tasks);
        // The pair floyd would choose is fixed here and only its dither is optimised. That is the
        // result of a search which judged by floyd pictures alone.
        qmg::DitheredPicture optimised_floyd =
            qmg::choose_colours(row.rgba, floyd.palette, floyd.background, qmg::Dither::best, 4, qmg::run_tasks);
        qmg::DitheredPicture chosen = qmg::choose_colours(row.rgba, qmg::CHOOSE, qmg::CHOOSE, qmg::Dither::best, 4, qmg::run_tasks);
        const double error = full_error(row.rgba, chosen.palette, chosen.background, chosen.values);
        // When both searches settle on the same pair the two errors should agree, so the factor
        // only makes room for rounding.
        EXPECT_LE(error, full_error(row.rgba, floyd.palette, floyd.background, optimised_floyd.values) * (1 + 1e-9));
        // Strict, because optimising has to gain something over the plain floyd picture on both
        // images.
        EXPECT_LT(error, full_error(row.rgba, floyd.palette, floyd.background, floyd.values));
    }
}

}  // namespace
