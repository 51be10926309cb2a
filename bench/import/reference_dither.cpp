// What the bench measures qmg import's dithers against: a slow optimiser run to
// convergence, and a bound no picture in four colours can beat.
#include "bench/import/reference_dither.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "pictures/picture_error.h"
#include "qmg/work_pool.h"

namespace bench {

namespace {

using qmg::Lab;
using qmg::Linear;
// Two independent yardsticks are worked out here, both as a mean of the same OKLab distance.
// ExactSearch improves a picture in place, keeping its pixel values, their blurred light and the
// error of each blurred pixel in step; its change method both tries a move and makes it.
// reference_dither runs one such search for each starting picture, side by side, and keeps the
// best. error_bound uses no picture at all: it finds for each blurred pixel the closest mixture of
// the colours, as if its neighbours put no limit on it.
constexpr int R = qmg::BLUR_RADIUS;
constexpr int COLOURS = qmg::PICTURE_COLOURS;

float distance(const Linear &light, const Lab &reference)
{
    return std::sqrt(qmg::lab_distance_squared(qmg::oklab(light), reference));
}

// Plain direct binary search: every trial recomputes the blurred pixels it reaches.
class ExactSearch {
public:
    // Works directly on the caller's `values`, which must outlive the object, as must the scene
    // and the reference. The blurred light has to exist before the errors are taken from it. All
    // pixels start dirty, so the first pass tries each one that isn't fixed.
    ExactSearch(const qmg::Scene &scene, const std::vector<Lab> &reference, const qmg::PictureColours &colours,
                std::vector<uint8_t> &values)
        : w(scene.width), h(scene.height), fixed(scene.fixed), reference(reference), values(values),
          dirty(values.size(), 1), across(weights(w)), down(weights(h))
    {
        for (int i = 0; i < COLOURS; ++i) linear[i] = qmg::to_linear(colours[i]);
        light = qmg::blurred_picture(values, w, h, colours);
        error.resize(light.size());
        for (std::size_t i = 0; i < light.size(); ++i) error[i] = distance(light[i], reference[i]);
    }

    // Ends at a picture that no tried move improves, which need not be the best of all; hence the
    // several starts in reference_dither.
    double run()
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t p = std::size_t(y) * w + x;
                    if (!dirty[p] || fixed[p]) continue;
                    // Cleared before the trials, not after: a move made below marks this pixel
                    // dirty again, and clearing it later would lose that.
                    dirty[p] = 0;
                    int best = -1;
                    // A move must gain more than this small amount. Without the margin, rounding
                    // could make two pictures each seem better than the other, and the loop would
                    // never end.
                    double best_change = -1e-7;
                    for (int c = 0; c < COLOURS; ++c) {
                        if (c == values[p]) continue;
                        // Only the first of the two entries is used, as the count of 1 tells
                        // change.
                        const int pixels[2][3] = {{x, y, c}};
                        double d = change(pixels, 1, false);
                        if (d < best_change) best_change = d, best = c;
                    }
                    if (best >= 0) {
                        const int pixels[2][3] = {{x, y, best}};
                        change(pixels, 1, true);
                        changed = true;
                    }
                    // A swap moves light by one pixel and keeps the number of pixels of each
                    // colour. Two toggles might never get there, as the first alone can raise the
                    // error. Unlike the toggles, the first swap that helps is made at once, and
                    // the neighbours after it are compared with the new values[p].
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                            const std::size_t n = std::size_t(ny) * w + nx;
                            if (fixed[n] || values[n] == values[p]) continue;
                            const int pixels[2][3] = {{x, y, values[n]}, {nx, ny, values[p]}};
                            if (change(pixels, 2, false) < -1e-7) {
                                change(pixels, 2, true);
                                changed = true;
                            }
                        }
                }
        }
        double sum = 0;
        for (float e : error) sum += e;
        return sum / double(error.size());
    }

private:
    const int w, h;
    const std::vector<uint8_t> &fixed;
    const std::vector<Lab> &reference;
    std::vector<uint8_t> &values;
    std::vector<uint8_t> dirty;
    std::vector<Linear> light;
    std::vector<float> error;
    Linear linear[COLOURS];
    // across[x * SPAN + u - x + R]: the blur's weight of pixel x in blurred pixel u; down the same for rows.
    static constexpr int SPAN = 2 * R + 1;
    std::vector<float> across, down;

    static std::vector<float> weights(int length)
    {
        // Entries for places beyond the edge are filled as well, but change keeps u and v inside
        // the picture and so doesn't read them.
        std::vector<float> out(std::size_t(length) * SPAN);
        for (int x = 0; x < length; ++x)
            for (int d = -R; d <= R; ++d) out[std::size_t(x) * SPAN + d + R] = qmg::blur_weight(x, x + d, length);
        return out;
    }
    static float weight(const std::vector<float> &table, int x, int u)
    {
        // The area visited for a swap is wider than the reach of either pixel. With pixels at x =
        // 10 and 11 it runs to 11 + R, which is R + 1 from the first, so that one adds nothing
        // there.
        return u - x < -R || u - x > R ? 0 : table[std::size_t(x) * SPAN + u - x + R];
    }

    // The exact change of the summed error when each pixel {x, y, colour} takes its colour; made if `make`.
    double change(const int (*pixels)[3], int count, bool make)
    {
        // An empty box turned inside out, which the first pixel sets on all sides.
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int i = 0; i < count; ++i)
            x0 = std::min(x0, pixels[i][0]), x1 = std::max(x1, pixels[i][0]), y0 = std::min(y0, pixels[i][1]),
            y1 = std::max(y1, pixels[i][1]);
        double sum = 0;
        for (int v = std::max(y0 - R, 0); v <= std::min(y1 + R, h - 1); ++v)
            for (int u = std::max(x0 - R, 0); u <= std::min(x1 + R, w - 1); ++u) {
                const std::size_t q = std::size_t(v) * w + u;
                // A copy, so that a mere trial leaves the stored light as it was.
                Linear c = light[q];
                for (int i = 0; i < count; ++i) {
                    const float k = weight(across, pixels[i][0], u) * weight(down, pixels[i][1], v);
                    const Linear &to = linear[pixels[i][2]];
                    // The old colour is read from `values` for every blurred pixel in the area, so
                    // the new values may be written only after this loop.
                    const Linear &from = linear[values[std::size_t(pixels[i][1]) * w + pixels[i][0]]];
                    c.r += k * (to.r - from.r), c.g += k * (to.g - from.g), c.b += k * (to.b - from.b);
                }
                const float e = distance(c, reference[q]);
                // The gain or loss against the stored error; a negative sum means that the move
                // helps.
                sum += e - error[q];
                if (make) light[q] = c, error[q] = e;
            }
        if (make) {
            for (int i = 0; i < count; ++i) values[std::size_t(pixels[i][1]) * w + pixels[i][0]] = uint8_t(pixels[i][2]);
            // Every pixel whose trials reach a changed blurred pixel.
            for (int v = std::max(y0 - 2 * R, 0); v <= std::min(y1 + 2 * R, h - 1); ++v)
                for (int u = std::max(x0 - 2 * R, 0); u <= std::min(x1 + 2 * R, w - 1); ++u)
                    dirty[std::size_t(v) * w + u] = 1;
        }
        return sum;
    }
};

}  // namespace

double reference_dither(const qmg::Scene &scene, const std::vector<Lab> &reference, const qmg::PictureColours &colours,
                        const std::vector<uint8_t> &start, int restarts, std::vector<uint8_t> &values)
{
    // The first picture stays as `start`; the others are overwritten with random pixels.
    std::vector<std::vector<uint8_t>> pictures(std::size_t(restarts) + 1, start);
    // The fixed seed, and a plain remainder in place of a library distribution, give the same
    // starting pictures on every run and with every standard library.
    std::mt19937 random(20261220);
    for (std::size_t i = 1; i < pictures.size(); ++i)
        for (std::size_t p = 0; p < start.size(); ++p)
            pictures[i][p] = scene.fixed[p] ? 0 : uint8_t(random() % COLOURS);
    std::vector<double> errors(pictures.size());
    // Each task has its own picture and its own slot in `errors`, so no lock is needed. The search
    // leaves its result in pictures[i], from where the winner is copied.
    qmg::run_tasks(pictures.size(), unsigned(pictures.size()), [&](std::size_t i) {
        errors[i] = ExactSearch(scene, reference, colours, pictures[i]).run();
    });
    const std::size_t best = std::size_t(std::min_element(errors.begin(), errors.end()) - errors.begin());
    values = pictures[best];
    return errors[best];
}

double error_bound(const std::vector<Lab> &reference, const qmg::PictureColours &colours)
{
    Linear linear[COLOURS];
    for (int i = 0; i < COLOURS; ++i) linear[i] = qmg::to_linear(colours[i]);
    auto mixture = [&](const double *share) {
        Linear c{0, 0, 0};
        for (int i = 0; i < COLOURS; ++i)
            c.r += float(share[i]) * linear[i].r, c.g += float(share[i]) * linear[i].g, c.b += float(share[i]) * linear[i].b;
        return c;
    };
    constexpr int GRID = 12;
    // The number of bands doesn't depend on the number of threads, so the sums are added in the
    // same order on every machine and rounding can't change the result.
    constexpr std::size_t BANDS = 64;
    std::vector<double> sums(BANDS, 0);
    qmg::run_tasks(BANDS, qmg::default_jobs(), [&](std::size_t band) {
        for (std::size_t q = band; q < reference.size(); q += BANDS) {
            double best[COLOURS] = {1, 0, 0, 0}, best_distance = 1e9;
            for (int a = 0; a <= GRID; ++a)
                for (int b = 0; a + b <= GRID; ++b)
                    for (int c = 0; a + b + c <= GRID; ++c) {
                        // The last share is what remains, so the four add up to 1: a = 3, b = 4, c
                        // = 0 gives 3/12, 4/12, 0 and 5/12.
                        const double share[COLOURS] = {double(a) / GRID, double(b) / GRID, double(c) / GRID,
                                                       double(GRID - a - b - c) / GRID};
                        const double d = distance(mixture(share), reference[q]);
                        if (d < best_distance) best_distance = d, std::copy(share, share + COLOURS, best);
                    }
            // Finer moves of light from one colour to another, while any helps.
            for (double step = 0.5 / GRID; step > 1e-4; step /= 2)
                for (bool moved = true; moved;) {
                    // The step starts at 1/24 and is halved while it stays above 0.0001, nine
                    // sizes in all; each is repeated until a whole pass finds no better mixture.
                    moved = false;
                    for (int from = 0; from < COLOURS; ++from)
                        for (int to = 0; to < COLOURS; ++to) {
                            // A colour can't give more than it has, which keeps every share at
                            // zero or above.
                            if (from == to || best[from] < step) continue;
                            double share[COLOURS];
                            std::copy(best, best + COLOURS, share);
                            share[from] -= step, share[to] += step;
                            const double d = distance(mixture(share), reference[q]);
                            // The better mixture is taken at once, so the pairs that follow build
                            // on it. The small margin keeps rounding from moving light back and
                            // forth for ever.
                            if (d < best_distance - 1e-9) best_distance = d, std::copy(share, share + COLOURS, best), moved = true;
                        }
                }
            sums[band] += best_distance;
        }
    });
    double sum = 0;
    for (double s : sums) sum += s;
    return sum / double(reference.size());
}

}  // namespace bench
