// Picture error: how far a dithered picture looks from its scene, as the eye blends the dots.
#include "qmg/import/picture_error.h"

#include <algorithm>
#include <cmath>

namespace qmg {

namespace {

// Scores a picture by blurring its pixels in linear light, converting them to OKLab and averaging
// their distance from a reference. Only the picture is blurred during scoring: the reference must
// already have been through blurred_lab at the same size, since both are read with the same index.
// The blur runs along the rows first, then down the columns, with one kernel for both.
constexpr int RADIUS = 3;  // three sigmas

struct Kernel {
    float weights[2 * RADIUS + 1];
    Kernel()
    {
        float sum = 0;
        for (int i = -RADIUS; i <= RADIUS; ++i) sum += weights[i + RADIUS] = std::exp(-0.5f * float(i * i));
        // Makes the weights add up to 1, so flat areas keep their brightness; the sum is about
        // 2.506, which turns the centre weight from 1 into about 0.399.
        for (float &w : weights) w /= sum;
    }
};
const Kernel kernel;

// Separable, the edge pixels repeated beyond the edges; both passes walk the
// pixels in memory order.
std::vector<Linear> blur(const std::vector<Linear> &pixels, int width, int height)
{
    std::vector<Linear> across(pixels.size()), out(pixels.size());
    for (int y = 0; y < height; ++y) {
        const Linear *row = &pixels[std::size_t(y) * width];
        for (int x = 0; x < width; ++x) {
            Linear sum{0, 0, 0};
            // Clamping is needed only near the left and right edges; at width 320, x from 3 to 316
            // goes without it.
            const bool inside = x >= RADIUS && x + RADIUS < width;
            for (int k = -RADIUS; k <= RADIUS; ++k) {
                const Linear &p = row[inside ? x + k : std::clamp(x + k, 0, width - 1)];
                const float w = kernel.weights[k + RADIUS];
                sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w;
            }
            across[std::size_t(y) * width + x] = sum;
        }
    }
    for (int y = 0; y < height; ++y) {
        Linear *row = &out[std::size_t(y) * width];
        // Adds one weighted source row per step, so `out` has to start at zero. For y = 0, the
        // steps from -3 to 0 all read row 0.
        for (int k = -RADIUS; k <= RADIUS; ++k) {
            const Linear *from = &across[std::size_t(std::clamp(y + k, 0, height - 1)) * width];
            const float w = kernel.weights[k + RADIUS];
            for (int x = 0; x < width; ++x) {
                row[x].r += from[x].r * w;
                row[x].g += from[x].g * w;
                row[x].b += from[x].b * w;
            }
        }
    }
    return out;
}

}  // namespace

std::vector<Lab> blurred_lab(const std::vector<Linear> &pixels, int width, int height)
{
    std::vector<Linear> blurred = blur(pixels, width, height);
    std::vector<Lab> lab(blurred.size());
    std::transform(blurred.begin(), blurred.end(), lab.begin(), oklab);
    return lab;
}

double picture_error(const std::vector<Lab> &reference, const std::vector<uint8_t> &values, int width, int height,
                     const PictureColours &colours)
{
    Linear linear[PICTURE_COLOURS];
    // Converted once per colour, then looked up for each pixel.
    for (int i = 0; i < PICTURE_COLOURS; ++i) linear[i] = to_linear(colours[i]);
    std::vector<Linear> shown(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) shown[i] = linear[values[i] & 3];
    std::vector<Lab> seen = blurred_lab(shown, width, height);
    double sum = 0;
    // The root is taken before summing, which gives a mean distance and not a root mean square:
    // distances 0 and 2 make 1, not 1.41.
    for (std::size_t i = 0; i < seen.size(); ++i) sum += std::sqrt(lab_distance_squared(seen[i], reference[i]));
    return seen.empty() ? 0 : sum / double(seen.size());
}

}  // namespace qmg
