// The optimising dither: a picture changed pixel by pixel while that lowers the error the eye sees.
//
// The search keeps the blurred picture and each blurred pixel's error, so a
// trial touches only the blur's reach around the pixels it changes. Trials
// are screened in three steps, each cheaper than the next: the first-order
// change of the error (the error is convex in OKLab, so a trial whose first
// order is no fall is no better), then a model (the cone response's cube roots
// from a Pade approximant, the distance to the reference exact), and only a
// change the model finds better is worked out exactly and kept if the error
// falls. The blurred pixels are kept in planes, a row padded on both sides,
// so the model runs over eight pixels of a row at once.
#include "pictures/optimised_dither.h"

#include <algorithm>
#include <cmath>

#include "pictures/picture_error.h"

namespace qmg {

namespace {

constexpr int R = BLUR_RADIUS;
// A box's row: the blur's reach around one pixel, or two side by side.
constexpr int LANES = 2 * R + 2;
// Zero columns on each side of a plane's row, so a box's row never leaves it.
constexpr int PAD = R + 1;
// Bands of rows, every other one worked at once: a band's trials read and
// write up to R rows beyond it, R + 1 below with a swap downwards, so two
// bands with one between them never meet when a band is 2R + 2 rows tall.
constexpr int BAND_ROWS = 2 * R + 2;
// A pass that changes fewer than this share of the pixels ends the search.
constexpr double STILL_SHARE = 0.001;
constexpr int PASSES_MAX = 30;
// Smaller falls of the summed error are float noise, not a better picture.
constexpr float GAIN_MIN = 1e-6f;
// Keeps the model's divisions away from zero at black.
constexpr float CONE_MIN = 1e-12f;

// What the search knows of one blurred pixel.
struct Seen {
    Lab offset;       // its OKLab less the reference's
    float error;      // the length of `offset`
    Linear roots;     // the cube roots of its cone response
    Linear cones;     // its cone response, times 3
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

// One pixel's new value; a swap is two.
struct Change {
    int x, y;
    uint8_t from, to;
};

struct BandTally {
    int changes = 0;
    double gain = 0;  // the fall of the summed error
};

// The blurred pixels as planes of floats, one a quantity.
struct Planes {
    enum { OFFSET_L, OFFSET_A, OFFSET_B, ERROR, ROOT_L, ROOT_M, ROOT_S, CONE_L, CONE_M, CONE_S, GRAD_L, GRAD_M, GRAD_S, COUNT };
    int stride = 0;
    std::vector<float> plane[COUNT];

    Planes(int width, int height) : stride(width + 2 * PAD)
    {
        for (std::vector<float> &p : plane) p.assign(std::size_t(stride) * height, 0.0f);
    }
    std::size_t at(int u, int v) const { return std::size_t(v) * stride + u + PAD; }
    void set(std::size_t i, const Seen &s)
    {
        const float values[COUNT] = {s.offset.l, s.offset.a, s.offset.b, s.error,      s.roots.r,
                                     s.roots.g,  s.roots.b,  s.cones.r,  s.cones.g,    s.cones.b,
                                     s.gradient.r, s.gradient.g, s.gradient.b};
        for (int k = 0; k < COUNT; ++k) plane[k][i] = values[k];
    }
};

// The change of a cube root when its cone response x changes by d, from the
// Pade approximant cbrt(1 + t) ~ (3 + 2t) / (3 + t): close for small steps,
// and still of the right size for large ones near black, where the slope is not.
inline float root_step(float root, float three_x, float d) { return d * root / std::max(three_x + d, CONE_MIN); }

class Search {
public:
    Search(const Scene &scene, const std::vector<Lab> &reference, const PictureColours &colours,
           std::vector<uint8_t> &values)
        : w(scene.width), h(scene.height), values(values), fixed(scene.fixed), reference(reference),
          planes(w, h), dirty(values.size(), 1), down(axis_weights(h))
    {
        for (int i = 0; i < PICTURE_COLOURS; ++i) {
            linear[i] = to_linear(colours[i]);
            cones[i] = oklab_lms(linear[i]);
        }
        // columns[x][u - x + LANES]: how much of pixel x blurred pixel u holds, 0 beyond the blur's reach.
        const std::vector<std::array<float, 2 * R + 1>> across = axis_weights(w);
        columns.assign(std::size_t(w), {});
        for (int x = 0; x < w; ++x)
            for (int d = -R; d <= R; ++d)
                if (x + d >= 0 && x + d < w) columns[x][d + LANES] = across[x + d][-d + R];
        light = blurred_picture(values, w, h, colours);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = index(x, y);
                const Seen s = seen_of(light[i], reference[i]);
                planes.set(planes.at(x, y), s);
                total += s.error;
            }
    }

    // The summed error of every blurred pixel when the search began.
    double total = 0;

    int height() const { return h; }

    // One pass over the band's pixels that wait to be tried.
    BandTally sweep(int first_row, int end_row)
    {
        BandTally tally;
        for (int y = first_row; y < end_row; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t p = index(x, y);
                if (!dirty[p]) continue;
                dirty[p] = 0;
                if (fixed[p]) continue;
                Linear here = pull(x, y);
                if (try_toggles(x, y, here, tally)) here = pull(x, y);
                // Each pair of neighbours once: to the right and on the row below.
                static const int partners[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
                for (const auto &d : partners) {
                    const int nx = x + d[0], ny = y + d[1];
                    if (nx < 0 || nx >= w || ny >= h) continue;
                    const std::size_t n = index(nx, ny);
                    if (fixed[n] || values[n] == values[p]) continue;
                    const Linear there = pull(nx, ny), &a = cones[values[p]], &b = cones[values[n]];
                    if ((b.r - a.r) * (here.r - there.r) + (b.g - a.g) * (here.g - there.g) +
                            (b.b - a.b) * (here.b - there.b) >=
                        0)
                        continue;
                    const Change swap[2] = {{x, y, values[p], values[n]}, {nx, ny, values[n], values[p]}};
                    if (predicted_swap(swap) < -GAIN_MIN && try_exactly(swap, 2, tally)) here = pull(x, y);
                }
            }
        return tally;
    }

private:
    const int w, h;
    std::vector<uint8_t> &values;
    const std::vector<uint8_t> &fixed;
    const std::vector<Lab> &reference;
    Planes planes;
    std::vector<Linear> light;   // the picture blurred
    std::vector<uint8_t> dirty;  // a pixel near a change, to be tried again
    std::vector<std::array<float, 2 * LANES>> columns;
    std::vector<std::array<float, 2 * R + 1>> down;  // down[v][y - v + R]: how much of row y blurred row v holds
    Linear linear[PICTURE_COLOURS], cones[PICTURE_COLOURS];

    static std::vector<std::array<float, 2 * R + 1>> axis_weights(int length)
    {
        std::vector<std::array<float, 2 * R + 1>> weights;
        weights.resize(std::size_t(length));
        for (int u = 0; u < length; ++u)
            for (int d = -R; d <= R; ++d) weights[u][d + R] = blur_weight(u + d, u, length);
        return weights;
    }

    std::size_t index(int x, int y) const { return std::size_t(y) * w + x; }

    float row_weight(int y, int v) const { return y - v < -R || y - v > R ? 0 : down[v][y - v + R]; }

    // The weights of pixel x in the LANES blurred pixels of a row from u0.
    void lane_weights(int x, int u0, float *out) const
    {
        for (int i = 0; i < LANES; ++i) {
            const int d = u0 + i - x;
            out[i] = d < -LANES || d >= LANES || x < 0 ? 0 : columns[x][d + LANES];
        }
    }

    // The first-order change of the summed error per change of the cone
    // response of pixel (x, y).
    Linear pull(int x, int y) const
    {
        float k[LANES];
        lane_weights(x, x - R, k);
        float sum[3][LANES] = {};
        for (int v = std::max(y - R, 0); v <= std::min(y + R, h - 1); ++v) {
            const float row = down[v][y - v + R];
            const std::size_t q = planes.at(x - R, v);
            const float *gl = &planes.plane[Planes::GRAD_L][q], *gm = &planes.plane[Planes::GRAD_M][q],
                        *gs = &planes.plane[Planes::GRAD_S][q];
            for (int i = 0; i < LANES; ++i) {
                const float kk = k[i] * row;
                sum[0][i] += kk * gl[i], sum[1][i] += kk * gm[i], sum[2][i] += kk * gs[i];
            }
        }
        Linear out{0, 0, 0};
        for (int i = 0; i < LANES; ++i) out.r += sum[0][i], out.g += sum[1][i], out.b += sum[2][i];
        return out;
    }

    // The model's change of the summed error over a row of LANES blurred
    // pixels from planes index q, each lane's cone response changed by
    // k[i] times `step`; added lane by lane to `sum`.
    void model_row(std::size_t q, const float *k, const Linear &step, float *sum) const
    {
        const float *ol = &planes.plane[Planes::OFFSET_L][q], *oa = &planes.plane[Planes::OFFSET_A][q],
                    *ob = &planes.plane[Planes::OFFSET_B][q], *e = &planes.plane[Planes::ERROR][q],
                    *rl = &planes.plane[Planes::ROOT_L][q], *rm = &planes.plane[Planes::ROOT_M][q],
                    *rs = &planes.plane[Planes::ROOT_S][q], *cl = &planes.plane[Planes::CONE_L][q],
                    *cm = &planes.plane[Planes::CONE_M][q], *cs = &planes.plane[Planes::CONE_S][q];
        for (int i = 0; i < LANES; ++i) {
            const float dl = k[i] * step.r, dm = k[i] * step.g, ds = k[i] * step.b;
            const Lab lab = oklab_of_roots({root_step(rl[i], cl[i], dl), root_step(rm[i], cm[i], dm),
                                            root_step(rs[i], cs[i], ds)});
            const float l = ol[i] + lab.l, a = oa[i] + lab.a, b = ob[i] + lab.b;
            sum[i] += std::sqrt(l * l + a * a + b * b) - e[i];
        }
    }

    // The other colours of a pixel that the first order finds better, through
    // the model; the best of them is tried exactly. True if kept.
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
        float lanes[LANES];
        lane_weights(x, x - R, lanes);
        float sums[PICTURE_COLOURS - 1][LANES] = {};
        for (int v = std::max(y - R, 0); v <= std::min(y + R, h - 1); ++v) {
            float k[LANES];
            const float row = down[v][y - v + R];
            for (int i = 0; i < LANES; ++i) k[i] = lanes[i] * row;
            for (int n = 0; n < count; ++n) model_row(planes.at(x - R, v), k, steps[n], sums[n]);
        }
        int best = 0;
        float best_sum = 0;
        for (int n = 0; n < count; ++n) {
            float sum = 0;
            for (float s : sums[n]) sum += s;
            if (n == 0 || sum < best_sum) best = n, best_sum = sum;
        }
        if (best_sum >= -GAIN_MIN) return false;
        const Change change{x, y, from, others[best]};
        return try_exactly(&change, 1, tally);
    }

    // The model's change of the summed error for a swap of two neighbours.
    float predicted_swap(const Change *swap) const
    {
        const Change &p = swap[0], &n = swap[1];
        const int u0 = std::min(p.x, n.x) - R;
        float kp[LANES], kn[LANES], sums[LANES] = {};
        lane_weights(p.x, u0, kp);
        lane_weights(n.x, u0, kn);
        // The swap moves the colour difference from one pixel to the other.
        const Linear step{cones[p.to].r - cones[p.from].r, cones[p.to].g - cones[p.from].g,
                          cones[p.to].b - cones[p.from].b};
        for (int v = std::max(std::min(p.y, n.y) - R, 0); v <= std::min(std::max(p.y, n.y) + R, h - 1); ++v) {
            float k[LANES];
            const float rp = row_weight(p.y, v), rn = row_weight(n.y, v);
            for (int i = 0; i < LANES; ++i) k[i] = kp[i] * rp - kn[i] * rn;
            model_row(planes.at(u0, v), k, step, sums);
        }
        float sum = 0;
        for (float s : sums) sum += s;
        return sum;
    }

    float weight(const Change &c, int u, int v) const
    {
        const int d = u - c.x;
        return d < -R || d > R ? 0 : columns[c.x][d + LANES] * row_weight(c.y, v);
    }

    // Works `changes` out exactly and keeps them if the error falls.
    bool try_exactly(const Change *changes, int count, BandTally &tally)
    {
        constexpr int BOX_MAX = LANES * LANES;
        int x0 = changes[0].x, x1 = x0, y0 = changes[0].y, y1 = y0;
        for (int i = 1; i < count; ++i)
            x0 = std::min(x0, changes[i].x), x1 = std::max(x1, changes[i].x), y0 = std::min(y0, changes[i].y),
            y1 = std::max(y1, changes[i].y);
        x0 = std::max(x0 - R, 0), x1 = std::min(x1 + R, w - 1), y0 = std::max(y0 - R, 0), y1 = std::min(y1 + R, h - 1);
        Linear new_light[BOX_MAX];
        Seen new_seen[BOX_MAX];
        float change = 0;
        int n = 0;
        for (int v = y0; v <= y1; ++v)
            for (int u = x0; u <= x1; ++u, ++n) {
                const std::size_t q = index(u, v);
                Linear c = light[q];
                for (int i = 0; i < count; ++i) {
                    const float k = weight(changes[i], u, v);
                    const Linear &to = linear[changes[i].to], &from = linear[changes[i].from];
                    c.r += k * (to.r - from.r), c.g += k * (to.g - from.g), c.b += k * (to.b - from.b);
                }
                new_light[n] = c;
                new_seen[n] = seen_of(c, reference[q]);
                change += new_seen[n].error - planes.plane[Planes::ERROR][planes.at(u, v)];
            }
        if (!(change < -GAIN_MIN)) return false;
        n = 0;
        for (int v = y0; v <= y1; ++v)
            for (int u = x0; u <= x1; ++u, ++n) {
                light[index(u, v)] = new_light[n];
                planes.set(planes.at(u, v), new_seen[n]);
            }
        for (int i = 0; i < count; ++i) {
            values[index(changes[i].x, changes[i].y)] = changes[i].to;
            mark_near(changes[i].x, changes[i].y);
        }
        ++tally.changes;
        tally.gain -= change;
        return true;
    }

    // The pixels whose blurred pixels a change at (x, y) reached may now do better.
    void mark_near(int x, int y)
    {
        for (int v = std::max(y - R, 0); v <= std::min(y + R, h - 1); ++v)
            for (int u = std::max(x - R, 0); u <= std::min(x + R, w - 1); ++u) dirty[index(u, v)] = 1;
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
