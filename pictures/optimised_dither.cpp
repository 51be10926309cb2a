// The optimising dither: a picture changed pixel by pixel while that lowers the error the eye sees.
//
// The search keeps the blurred picture and each blurred pixel's error, so a
// trial touches only the blur's reach around the pixels it changes. A trial
// is first judged by a model: OKLab taken as linear around each blurred pixel
// (its slope kept with the pixel), the distance to the reference exact. Only
// a change the model finds better is worked out exactly, and kept if the
// exact error falls.
#include "pictures/optimised_dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pictures/picture_error.h"

namespace qmg {

namespace {
static long stat_swaps, stat_pulls, stat_toggles, stat_exact, stat_visits;
constexpr int R = BLUR_RADIUS;
constexpr int SPAN = 2 * R + 1;
// Bands of rows, every other one worked at once: a band's trials read and
// write up to R rows beyond it, R + 1 below with a swap downwards, so two
// bands with one between them never meet when a band is 2R + 2 rows tall.
constexpr int BAND_ROWS = 2 * R + 2;
// A pass that changes fewer than this share of the pixels ends the search.
constexpr double STILL_SHARE = 0.001;
constexpr int PASSES_MAX = 30;
static int MARK = getenv("QMG_MARK") ? atoi(getenv("QMG_MARK")) : R;
// Smaller falls of the summed error are float noise, not a better picture.
constexpr float GAIN_MIN = 1e-6f;
// Keeps the model's division away from zero at black.
constexpr float CONE_MIN = 1e-12f;
// A box around one or two neighbouring pixels, the blur's reach around them.
constexpr int BOX_MAX = (SPAN + 1) * (SPAN + 1);

// What the search knows of one blurred pixel.
struct Seen {
    Lab offset;    // its OKLab less the reference's
    float error;   // the length of `offset`
    Linear roots;  // the cube roots of its cone response
    Linear cones;  // its cone response, times 3
    Linear gradient;  // of `error` by the cone response
};

Seen seen_of(const Linear &light, const Lab &reference)
{
    const Linear cones = oklab_lms(light);
    const Linear roots = lms_roots(cones);
    const Lab lab = oklab_of_roots(roots);
    Seen s;
    s.offset = {lab.l - reference.l, lab.a - reference.a, lab.b - reference.b};
    s.error = std::sqrt(lab_distance_squared(lab, reference));  // as picture_error measures it
    s.roots = roots;
    s.cones = {3 * cones.r, 3 * cones.g, 3 * cones.b};
    // d error / d root = M2' offset / error; d root / d cone = root / (3 cone).
    const float inverse = s.error > 0 ? 1 / s.error : 0;
    const Linear g = oklab_of_roots_transposed({s.offset.l * inverse, s.offset.a * inverse, s.offset.b * inverse});
    auto slope = [](float root, float three_x) { return root / std::max(three_x, CONE_MIN); };
    s.gradient = {g.r * slope(roots.r, s.cones.r), g.g * slope(roots.g, s.cones.g), g.b * slope(roots.b, s.cones.b)};
    return s;
}

// The change of a cube root when its cone response x changes by d, from the
// Pade approximant cbrt(1 + t) ~ (3 + 2t) / (3 + t): close for small steps,
// and still of the right size for large ones near black, where the slope is not.
inline float root_step(float root, float three_x, float d)
{
    return d * root / std::max(three_x + d, CONE_MIN);
}

// The model's change of the summed error at one blurred pixel, for a change `d` of its cone response.
inline float model_change(const Seen &s, const Linear &d)
{
    const Lab step = oklab_of_roots({root_step(s.roots.r, s.cones.r, d.r), root_step(s.roots.g, s.cones.g, d.g),
                                     root_step(s.roots.b, s.cones.b, d.b)});
    const float l = s.offset.l + step.l, a = s.offset.a + step.a, b = s.offset.b + step.b;
    return std::sqrt(l * l + a * a + b * b) - s.error;
}

// One pixel's new value; a swap is two.
struct Change {
    int x, y;
    uint8_t from, to;
};

struct Box {
    int x0, y0, x1, y1;  // inclusive
};

struct BandTally {
    int changes = 0;
    double gain = 0;  // the fall of the summed error
};

class Search {
public:
    Search(const Scene &scene, const std::vector<Lab> &reference, const PictureColours &colours,
           std::vector<uint8_t> &values)
        : w(scene.width), h(scene.height), values(values), fixed(scene.fixed), reference(reference),
          seen(values.size()), dirty(values.size(), 1), across(axis_weights(w)), down(axis_weights(h))
    {
        for (int i = 0; i < PICTURE_COLOURS; ++i) {
            linear[i] = to_linear(colours[i]);
            cones[i] = oklab_lms(linear[i]);
        }
        light = blurred_picture(values, w, h, colours);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            seen[i] = seen_of(light[i], reference[i]);
            total += seen[i].error;
        }
    }

    // The summed error of every blurred pixel when the search began.
    double total = 0;

    // One pass over the band's pixels that wait to be tried.
    BandTally sweep(int first_row, int end_row)
    {
        BandTally tally;
        for (int y = first_row; y < end_row; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t p = index(x, y);
                if (!dirty[p]) continue;
                dirty[p] = 0; ++stat_visits;
                if (fixed[p]) continue;
                // The error is convex in the blurred picture's OKLab, so a
                // change whose first-order change is not a fall is no better;
                // only the others go on to the model.
                Linear here = pull(x, y);
                if (try_toggles(x, y, here, tally)) here = pull(x, y);
                // Each pair of neighbours once: to the right and on the row below.
                static const int partners[4][2] = {{1, 0}, {0, 1}, {-1, 1}, {1, 1}};
                static const int partner_count = getenv("QMG_P") ? atoi(getenv("QMG_P")) : 4;
                for (int pi = 0; pi < partner_count; ++pi) { const auto &d = partners[pi];
                    const int nx = x + d[0], ny = y + d[1];
                    if (nx < 0 || nx >= w || ny >= h) continue;
                    const std::size_t n = index(nx, ny);
                    if (fixed[n] || values[n] == values[p]) continue;
                    const Linear there = pull(nx, ny), &a = cones[values[p]], &b = cones[values[n]];
                    if ((b.r - a.r) * (here.r - there.r) + (b.g - a.g) * (here.g - there.g) +
                            (b.b - a.b) * (here.b - there.b) >= 0)
                        continue;
                    const Change swap[2] = {{x, y, values[p], values[n]}, {nx, ny, values[n], values[p]}};
                    if (predicted(swap, 2) < -GAIN_MIN && try_exactly(swap, 2, tally)) here = pull(x, y);
                }
            }
        return tally;
    }

    int width() const { return w; }
    int height() const { return h; }

private:
    const int w, h;
    std::vector<uint8_t> &values;
    const std::vector<uint8_t> &fixed;
    const std::vector<Lab> &reference;
    std::vector<Linear> light;  // the picture blurred
    std::vector<Seen> seen;
    std::vector<uint8_t> dirty;  // a pixel near a change, to be tried again
    // across[u][x - u + R]: how much of pixel x blurred pixel u holds, along a row; down the same for columns.
    std::vector<std::array<float, SPAN>> across, down;
    Linear linear[PICTURE_COLOURS], cones[PICTURE_COLOURS];

    static std::vector<std::array<float, SPAN>> axis_weights(int length)
    {
        std::vector<std::array<float, SPAN>> weights;
        weights.resize(std::size_t(length));
        for (int u = 0; u < length; ++u)
            for (int d = -R; d <= R; ++d) weights[u][d + R] = blur_weight(u + d, u, length);
        return weights;
    }

    std::size_t index(int x, int y) const { return std::size_t(y) * w + x; }

    float weight(const Change &c, int u, int v) const
    {
        const int dx = c.x - u, dy = c.y - v;
        if (dx < -R || dx > R || dy < -R || dy > R) return 0;
        return across[u][dx + R] * down[v][dy + R];
    }

    Box box_of(const Change *changes, int count) const
    {
        Box b{changes[0].x, changes[0].y, changes[0].x, changes[0].y};
        for (int i = 1; i < count; ++i) {
            b.x0 = std::min(b.x0, changes[i].x), b.x1 = std::max(b.x1, changes[i].x);
            b.y0 = std::min(b.y0, changes[i].y), b.y1 = std::max(b.y1, changes[i].y);
        }
        return {std::max(b.x0 - R, 0), std::max(b.y0 - R, 0), std::min(b.x1 + R, w - 1), std::min(b.y1 + R, h - 1)};
    }

    // The model's change of the summed error when `changes` are made.
    float predicted(const Change *changes, int count) const
    {
        ++stat_swaps;
        const Box b = box_of(changes, count);
        float sum = 0;
        for (int v = b.y0; v <= b.y1; ++v)
            for (int u = b.x0; u <= b.x1; ++u) {
                Linear d{0, 0, 0};  // the change of the cone response at (u, v)
                for (int i = 0; i < count; ++i) {
                    const float k = weight(changes[i], u, v);
                    const Linear &to = cones[changes[i].to], &from = cones[changes[i].from];
                    d.r += k * (to.r - from.r), d.g += k * (to.g - from.g), d.b += k * (to.b - from.b);
                }
                sum += model_change(seen[index(u, v)], d);
            }
        return sum;
    }

    // The first-order change of the summed error per change of the cone
    // response of pixel (x, y).
    Linear pull(int x, int y) const
    {
        ++stat_pulls;
        const Change here{x, y, 0, 0};
        const Box b = box_of(&here, 1);
        Linear sum{0, 0, 0};
        for (int v = b.y0; v <= b.y1; ++v) {
            const float row = down[v][y - v + R];
            for (int u = b.x0; u <= b.x1; ++u) {
                const float k = across[u][x - u + R] * row;
                const Linear &g = seen[index(u, v)].gradient;
                sum.r += k * g.r, sum.g += k * g.g, sum.b += k * g.b;
            }
        }
        return sum;
    }

    // The other colours of a pixel that the first order finds better, through
    // the model at once; the best of them is tried exactly. True if kept.
    bool try_toggles(int x, int y, const Linear &here, BandTally &tally)
    {
        const uint8_t from = values[index(x, y)];
        uint8_t others[PICTURE_COLOURS - 1];
        Linear steps[PICTURE_COLOURS - 1];
        int count = 0;
        for (int c = 0; c < PICTURE_COLOURS; ++c) {
            const Linear step{cones[c].r - cones[from].r, cones[c].g - cones[from].g, cones[c].b - cones[from].b};
            if (c != from && step.r * here.r + step.g * here.g + step.b * here.b < 0)
                others[count] = uint8_t(c), steps[count++] = step;
        }
        if (count == 0) return false;
        stat_toggles += count;
        const Change centre{x, y, from, from};
        const Box b = box_of(&centre, 1);
        float sums[PICTURE_COLOURS - 1] = {};
        for (int v = b.y0; v <= b.y1; ++v)
            for (int u = b.x0; u <= b.x1; ++u) {
                const float k = weight(centre, u, v);
                const Seen &s = seen[index(u, v)];
                for (int n = 0; n < count; ++n)
                    sums[n] += model_change(s, {k * steps[n].r, k * steps[n].g, k * steps[n].b});
            }
        const int best = int(std::min_element(sums, sums + count) - sums);
        if (sums[best] >= -GAIN_MIN) return false;
        const Change change{x, y, from, others[best]};
        return try_exactly(&change, 1, tally);
    }

    // The exact change of the summed error when `changes` are made, and the box's new blurred pixels.
    float exact_change(const Change *changes, int count, Linear *new_light, Seen *new_seen) const
    {
        const Box b = box_of(changes, count);
        float change = 0;
        int n = 0;
        for (int v = b.y0; v <= b.y1; ++v)
            for (int u = b.x0; u <= b.x1; ++u, ++n) {
                const std::size_t q = index(u, v);
                Linear c = light[q];
                for (int i = 0; i < count; ++i) {
                    const float k = weight(changes[i], u, v);
                    const Linear &to = linear[changes[i].to], &from = linear[changes[i].from];
                    c.r += k * (to.r - from.r), c.g += k * (to.g - from.g), c.b += k * (to.b - from.b);
                }
                new_light[n] = c;
                new_seen[n] = seen_of(c, reference[q]);
                change += new_seen[n].error - seen[q].error;
            }
        return change;
    }

    // Works `changes` out exactly and keeps them if the error falls.
    bool try_exactly(const Change *changes, int count, BandTally &tally)
    {
        Linear new_light[BOX_MAX];
        Seen new_seen[BOX_MAX];
        const float change = exact_change(changes, count, new_light, new_seen);
        ++stat_exact;
        if (!(change < -GAIN_MIN)) return false;
        const Box b = box_of(changes, count);
        int n = 0;
        for (int v = b.y0; v <= b.y1; ++v)
            for (int u = b.x0; u <= b.x1; ++u, ++n) {
                const std::size_t q = index(u, v);
                light[q] = new_light[n];
                seen[q] = new_seen[n];
            }
        for (int i = 0; i < count; ++i) {
            values[index(changes[i].x, changes[i].y)] = changes[i].to;
            mark_near(changes[i].x, changes[i].y);
        }
        ++tally.changes;
        tally.gain -= change;
        return true;
    }

    // The pixels whose trials reach what a change at (x, y) changed may now do better.
    void mark_near(int x, int y)
    {
        for (int v = std::max(y - MARK, 0); v <= std::min(y + MARK, h - 1); ++v)
            for (int u = std::max(x - MARK, 0); u <= std::min(x + MARK, w - 1); ++u) dirty[index(u, v)] = 1;
    }
};

}  // namespace

double optimise_dither(const Scene &scene, const std::vector<Lab> &reference, const PictureColours &colours,
                       std::vector<uint8_t> &values, int threads, RunTasks run)
{
    if (values.empty()) return 0;
    const std::vector<uint8_t> start = values;
    Search search(scene, reference, colours, values);
    const double n = double(values.size()), start_error = search.total / n;
    double total = search.total;
    const int bands = (search.height() + BAND_ROWS - 1) / BAND_ROWS;
    for (int pass = 0; pass < PASSES_MAX; ++pass) {
        int changes = 0;
        for (int phase = 0; phase < 2; ++phase) {
            // The bands of one phase are far enough apart to be worked side by
            // side; their tallies are added in band order, so the sums do not
            // depend on the threads.
            std::vector<BandTally> tallies(std::size_t((bands - phase + 1) / 2));
            run(tallies.size(), unsigned(std::max(threads, 1)), [&](std::size_t i) {
                const int band = phase + 2 * int(i);
                tallies[i] = search.sweep(band * BAND_ROWS, std::min((band + 1) * BAND_ROWS, search.height()));
            });
            for (const BandTally &t : tallies) changes += t.changes, total -= t.gain;
        }
        if (getenv("QMG_DEBUG")) fprintf(stderr, "pass %d changes %d error %.5f visits %ld pulls %ld toggles %ld swaps %ld exact %ld\n", pass, changes, total / n, stat_visits, stat_pulls, stat_toggles, stat_swaps, stat_exact);
        if (changes < STILL_SHARE * n) break;
    }
    // The exact checks are in floats; the picture as a whole must still be no worse.
    if (picture_error(reference, values, scene.width, scene.height, colours) > start_error) {
        values = start;
        return start_error;
    }
    return total / n;
}

}  // namespace qmg
