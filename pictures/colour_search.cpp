// Colour search: the palette and background that show an image best, and the picture in them.
#include "pictures/colour_search.h"

#include <algorithm>

#include "pictures/geometry.h"
#include "pictures/optimised_dither.h"
#include "pictures/picture_error.h"
#include "pictures/tasks.h"

namespace qmg {

namespace {

// Every combination is first judged on a picture reduced 8 times, the best of
// them again on larger ones, and the winner at half size is dithered at full
// size: the error at a small size ranks the combinations nearly as the full
// one does, at a small part of the cost. The optimising dither is slow for
// the early stages and changes the ranking of near ones: floyd judges those,
// and the best few at half size are optimised at full size, the least error winning.
struct Stage {
    int reduction;
    std::size_t kept;  // how many go on to the next stage
};
constexpr Stage stages[] = {{8, 12}, {4, 4}, {2, 1}, {1, 1}};
constexpr std::size_t OPTIMISED_FINALISTS = 3;

// A reduced stage's work is a few milliseconds: more threads cost more to start than they save.
constexpr int SEARCH_THREADS_MAX = 4;

struct Candidate {
    int palette, background;
    double error = 0;
    std::vector<uint8_t> values;  // at the stage's size
};

// The image's own colours when it has at most four and no partial
// transparency; empty otherwise.
std::vector<Rgb8> few_colours(const std::vector<uint8_t> &rgba)
{
    std::vector<Rgb8> colours;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) continue;
        if (rgba[i + 3] != 255) return {};
        Rgb8 c{rgba[i], rgba[i + 1], rgba[i + 2]};
        if (std::find(colours.begin(), colours.end(), c) != colours.end()) continue;
        if (colours.size() == PICTURE_COLOURS) return {};
        colours.push_back(c);
    }
    return colours;
}

bool holds_all(const PictureColours &set, const std::vector<Rgb8> &colours)
{
    return std::all_of(colours.begin(), colours.end(),
                       [&](const Rgb8 &c) { return std::find(set.begin(), set.end(), c) != set.end(); });
}

// A scene and its blurred reference for one background at one size.
struct Judged {
    Scene scene;
    std::vector<Lab> reference;
};

// Dithers each candidate at the layer's size and, if `measure`, finds its error.
void judge(const Layer &layer, std::vector<Candidate> &candidates, Dither mode, int threads, RunTasks run,
           bool measure)
{
    std::vector<int> backgrounds;
    for (const Candidate &c : candidates)
        if (std::find(backgrounds.begin(), backgrounds.end(), c.background) == backgrounds.end())
            backgrounds.push_back(c.background);
    BlurredLayer blurred;
    if (measure) blurred = blur_layer(layer);
    std::vector<Judged> judged(backgrounds.size());
    run(backgrounds.size(), unsigned(threads), [&](std::size_t i) {
        judged[i].scene = compose_scene(layer, cga_colour8(backgrounds[i]));
        if (measure) judged[i].reference = reference_lab(blurred, cga_colour8(backgrounds[i]));
    });
    run(candidates.size(), unsigned(threads), [&](std::size_t i) {
        Candidate &c = candidates[i];
        const Judged &j = judged[std::find(backgrounds.begin(), backgrounds.end(), c.background) - backgrounds.begin()];
        PictureColours colours = palette_colours(c.palette, c.background);
        if (mode == Dither::best) {
            // The optimiser's bands share out the threads the finalists leave.
            const int inner = std::max(1, threads / int(candidates.size()));
            c.values = dither(j.scene, colours, Dither::floyd);
            c.error = optimise_dither(j.scene, j.reference, colours, c.values, inner, inner > 1 ? run : run_in_turn);
        } else {
            c.values = dither(j.scene, colours, mode);
            if (measure) c.error = picture_error(j.reference, c.values, layer.width, layer.height, colours);
        }
    });
}

std::vector<Candidate> allowed(int palette, int background)
{
    std::vector<Candidate> candidates;
    for (int p = 0; p < PALETTE_COUNT; ++p)
        for (int b = 0; b < BACKGROUND_COUNT; ++b)
            if ((palette == CHOOSE || palette == p) && (background == CHOOSE || background == b))
                candidates.push_back({p, b, 0, {}});
    return candidates;
}

// The stages over `candidates`: all of them, in the order the search ranks
// them, the winner first with its picture at full size. Those a later stage
// rules out rank before those an earlier one does.
std::vector<Candidate> search(std::vector<Candidate> candidates, const std::vector<uint8_t> &rgba, Dither mode,
                              int threads, RunTasks run)
{
    const Layer full = make_layer(rgba, PICTURE_WIDTH, PICTURE_HEIGHT);
    const bool optimised = mode == Dither::best;
    const auto by_error = [](const Candidate &x, const Candidate &y) { return x.error < y.error; };
    std::vector<Candidate> ruled_out;
    for (const Stage &stage : stages) {
        const bool last = stage.reduction == 1;
        const std::size_t kept = optimised && stage.reduction == 2 ? OPTIMISED_FINALISTS : stage.kept;
        if (!last && candidates.size() <= kept) continue;  // nothing to rule out
        if (last) {
            // The optimiser is the work that threads pay for; it measures its finalists as it goes.
            judge(full, candidates, mode, threads, run, optimised);
            std::stable_sort(candidates.begin(), candidates.end(), by_error);
            break;
        }
        judge(reduce_layer(full, stage.reduction), candidates, optimised ? Dither::floyd : mode,
              std::min(threads, SEARCH_THREADS_MAX), run, true);
        std::stable_sort(candidates.begin(), candidates.end(), by_error);
        for (auto c = candidates.begin() + std::ptrdiff_t(kept); c != candidates.end(); ++c)
            c->values.clear();
        ruled_out.insert(ruled_out.begin(), std::make_move_iterator(candidates.begin() + std::ptrdiff_t(kept)),
                         std::make_move_iterator(candidates.end()));
        candidates.resize(kept);
    }
    candidates.insert(candidates.end(), std::make_move_iterator(ruled_out.begin()),
                      std::make_move_iterator(ruled_out.end()));
    return candidates;
}

// The one of `candidates` whose palette and background hold all the image's
// own colours, if it has four at most; -1 if none.
std::ptrdiff_t exact_candidate(const std::vector<Candidate> &candidates, const std::vector<uint8_t> &rgba)
{
    std::vector<Rgb8> own = few_colours(rgba);
    if (!own.empty())
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (holds_all(palette_colours(candidates[i].palette, candidates[i].background), own))
                return std::ptrdiff_t(i);
    return -1;
}

}  // namespace

std::vector<RankedColours> rank_colours(const std::vector<uint8_t> &rgba, int palette, int background, Dither mode,
                                        int threads, RunTasks run)
{
    std::vector<RankedColours> ranking;
    choose_colours(rgba, palette, background, mode, threads, run, &ranking);
    return ranking;
}

DitheredPicture choose_colours(const std::vector<uint8_t> &rgba, int palette, int background, Dither mode,
                               int threads, RunTasks run, std::vector<RankedColours> *ranking)
{
    const auto rank = [](const std::vector<Candidate> &ranked, std::vector<RankedColours> &into) {
        for (const Candidate &c : ranked)
            into.push_back({c.palette, c.background, c.error});
    };
    std::vector<Candidate> candidates = allowed(palette, background);
    // An image of only one combination's colours: that one shows it exactly;
    // the rest rank behind it as the search ranks them.
    std::ptrdiff_t exact = exact_candidate(candidates, rgba);
    if (exact >= 0) {
        Candidate chosen = candidates[exact];
        if (ranking) {
            *ranking = {{chosen.palette, chosen.background, 0}};
            candidates.erase(candidates.begin() + exact);
            if (!candidates.empty()) rank(search(std::move(candidates), rgba, mode, threads, run), *ranking);
        }
        candidates = {chosen};
    }
    std::vector<Candidate> ranked = search(std::move(candidates), rgba, mode, threads, run);
    if (ranking && exact < 0) {
        ranking->clear();
        rank(ranked, *ranking);
    }
    Candidate &best = ranked.front();
    return {best.palette, best.background, std::move(best.values)};
}

}  // namespace qmg
