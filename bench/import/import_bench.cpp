// The import bench: qmg import and ImageMagick on the same images with the same palette and
// background, each judged by the mean OKLab distance between the blurred scene and its blurred
// picture, and timed.
//
//   import_bench --make-images DIR          writes the project's own bench images
//   import_bench QMG WORK_DIR IMAGE...      prints one table row an image, then the totals
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/import/reference_dither.h"
#include "pictures/colour_search.h"
#include "pictures/geometry.h"
#include "pictures/picture_error.h"
#include "pictures/picture_file.h"
#include "pictures/scene.h"
#include "qmg/import/image.h"
#include "qmg/picture.h"
#include "qmg/work_pool.h"

// Each image is packed by running both tools as child processes, timed from outside, and the
// pictures they leave on disk are read back and judged in memory. bench_image carries one image
// through this and fills a Row; main prints the header, collects the rows of the images that
// succeeded and sums them up in medians and totals. The order inside bench_image matters: the
// colours come from the picture of best, and ImageMagick's palette, the scene and the errors all
// depend on them. With --make-images the drawings are painted into PNG files instead, and nothing
// is measured.
extern char **environ;

namespace {

constexpr int RUNS = 3;  // each tool runs this often on each image; the range of times is shown
constexpr int REFERENCE_RESTARTS = 2;  // random starts of the reference optimiser, besides floyd's picture

// The wall time of one run of `args`, output thrown away; negative when it failed.
double run_seconds(const std::vector<std::string> &args)
{
    // The pointers lead into the strings of `args`, which outlive the child's start; posix_spawnp
    // asks for non-const pointers, hence the cast, and for a null pointer at the end.
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are redirected in the child alone, so the tools' messages can't land
    // between the rows of the table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = -1;
    // The order of the tests counts: pid is set only once the spawn has succeeded, and status
    // means something only once waitpid has returned that pid. A child ended by a signal or with a
    // nonzero code counts as failed. The time covers starting the process as well as its work.
    bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

std::string hex(qmg::Rgb8 c)
{
    // Room for the #, six digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// The pixel values of an image in exactly the four colours (nearest, for any other).
std::vector<uint8_t> values_of(const qmg::Image &image, const qmg::PictureColours &colours)
{
    std::vector<uint8_t> values(std::size_t(image.width) * image.height);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const uint8_t *p = &image.rgba[i * 4];
        // The first distance has to lie below the start value: the largest possible is 3 * 255 *
        // 255 = 195,075, far under 1 << 30. Equal distances go to the lower index, and alpha is
        // not looked at.
        int best = 0, best_distance = 1 << 30;
        for (int k = 0; k < qmg::PICTURE_COLOURS; ++k) {
            int dr = p[0] - colours[k].r, dg = p[1] - colours[k].g, db = p[2] - colours[k].b;
            int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) best = k, best_distance = d;
        }
        values[i] = uint8_t(best);
    }
    return values;
}

// ---- The project's own images ---------------------------------------------

struct Drawing {
    const char *name;
    int width, height;
    void (*paint)(double x, double y, double &r, double &g, double &b);  // x, y in 0..1; sRGB 0..1
    double (*alpha)(double x, double y) = nullptr;                       // opaque without
};

// The paint functions work in fractions of width and height, so a size can change without touching
// them. Each has to set r, g and b for every point, since the caller passes them in unset. The
// name becomes the file name.
const Drawing drawings[] = {
    {"hue-sweep", 800, 600,
     [](double x, double y, double &r, double &g, double &b) {
         double h = x * 6;
         // The hue circle has six parts, and each channel is the same ramp shifted by two of them.
         // At h = 0 red gives |0 - 3| - 1 = 2, clamped to 1, while green (4) and blue (2) both
         // give 0: pure red. Towards the bottom all fade to middle grey.
         auto ramp = [&](double o) { return std::clamp(std::fabs(std::fmod(h + o, 6.0) - 3) - 1, 0.0, 1.0); };
         r = ramp(0) * (1 - y) + y * 0.5, g = ramp(4) * (1 - y) + y * 0.5, b = ramp(2) * (1 - y) + y * 0.5;
     }},
    {"grey-ramp", 640, 480, [](double x, double, double &r, double &g, double &b) { r = g = b = x; }},
    {"sunset", 1024, 768,
     [](double x, double y, double &r, double &g, double &b) {
         r = 1.0 - 0.6 * y, g = 0.55 - 0.35 * y, b = 0.25 + 0.5 * y;
         if (std::hypot(x - 0.65, y - 0.55) < 0.09) r = 1, g = 0.9, b = 0.6;
         if (y > 0.7 + 0.08 * std::sin(x * 9)) r = 0.08, g = 0.1, b = 0.12;
     }},
    {"flat-shapes", 1200, 900,
     [](double x, double y, double &r, double &g, double &b) {
         r = g = b = 0.97;
         if (std::hypot(x - 0.3, y - 0.4) < 0.2) r = 0.9, g = 0.2, b = 0.15;
         if (x > 0.55 && x < 0.9 && y > 0.2 && y < 0.6) r = 0.1, g = 0.35, b = 0.8;
         // Later shapes paint over earlier ones: at x = 0.8 this bar is centred on y = 0.56,
         // inside the blue rectangle, and covers it there.
         if (std::fabs(y - (0.8 - 0.3 * x)) < 0.02) r = g = b = 0.05;
         if (std::hypot(x - 0.7, y - 0.78) < 0.12) r = 0.95, g = 0.8, b = 0.1;
     }},
    {"line-art", 800, 600,
     [](double x, double y, double &r, double &g, double &b) {
         double rings = std::fmod(std::hypot(x - 0.5, (y - 0.5) * 0.75) * 40, 1.0);
         r = g = b = rings < 0.12 ? 0.0 : 1.0;
     }},
    {"plasma", 1000, 750,
     [](double x, double y, double &r, double &g, double &b) {
         double v = std::sin(x * 7) + std::sin(y * 5 + x * 3) + std::sin(std::hypot(x - 0.3, y - 0.6) * 12);
         r = 0.5 + 0.5 * std::sin(v), g = 0.5 + 0.5 * std::sin(v + 2), b = 0.5 + 0.5 * std::sin(v + 4);
     }},
    {"portrait-tall", 600, 800,
     [](double x, double y, double &r, double &g, double &b) {
         double d = std::hypot((x - 0.5) * 1.3, y - 0.4);
         // Full strength up to a distance of about 0.07, then a straight fall to nothing at 0.4.
         double skin = std::clamp(1.2 - d * 3, 0.0, 1.0);
         r = 0.2 + 0.7 * skin, g = 0.25 + 0.5 * skin, b = 0.35 + 0.3 * skin;
     }},
    {"panorama-wide", 1800, 600,
     [](double x, double y, double &r, double &g, double &b) {
         r = 0.3 + 0.2 * y, g = 0.5 + 0.3 * y, b = 0.9 - 0.3 * y;
         if (y > 0.6 + 0.15 * std::sin(x * 20) * std::sin(x * 3)) r = 0.2, g = 0.45 + 0.2 * x, b = 0.15;
     }},
    {"plasma-12-megapixels", 4000, 3000,
     [](double x, double y, double &r, double &g, double &b) {
         double v = std::sin(x * 11) + std::sin(y * 7 - x * 4) + std::sin(std::hypot(x - 0.6, y - 0.3) * 18);
         r = 0.5 + 0.5 * std::sin(v + 1), g = 0.5 + 0.5 * std::sin(v + 3), b = 0.5 + 0.5 * std::sin(v);
     }},
    {"soft-sticker-alpha", 640, 480,
     [](double x, double y, double &r, double &g, double &b) {
         r = 0.9 - 0.5 * y, g = 0.3 + 0.4 * x, b = 0.6;
     },
     [](double x, double y) { return std::clamp(1.6 - 4 * std::hypot(x - 0.5, (y - 0.5) * 0.75), 0.0, 1.0); }},
};

// Stops at the first file that can't be written and returns 1, the exit status; the images written
// before it stay in the directory.
int make_images(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    for (const Drawing &d : drawings) {
        const int channels = d.alpha ? 4 : 3;
        std::vector<uint8_t> rgb(std::size_t(d.width) * d.height * channels);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                double r, g, b;
                // Sampled at the middle of the pixel, so x and y never quite reach 0 or 1: the
                // first column of a 640-pixel image is at 0.5 / 640.
                d.paint((x + 0.5) / d.width, (y + 0.5) / d.height, r, g, b);
                uint8_t *p = &rgb[(std::size_t(y) * d.width + x) * channels];
                // Clamped before the conversion, as a value outside 0..255 would wrap round in a
                // byte.
                p[0] = uint8_t(std::lround(std::clamp(r, 0.0, 1.0) * 255));
                p[1] = uint8_t(std::lround(std::clamp(g, 0.0, 1.0) * 255));
                p[2] = uint8_t(std::lround(std::clamp(b, 0.0, 1.0) * 255));
                // Not clamped here, so an alpha function must itself stay within 0..1. The
                // sticker's does: it is opaque up to a distance of 0.15 from the middle and clear
                // from 0.4.
                if (d.alpha) p[3] = uint8_t(std::lround(d.alpha((x + 0.5) / d.width, (y + 0.5) / d.height) * 255));
            }
        std::string path = dir + "/" + d.name + ".png";
        if (!stbi_write_png(path.c_str(), d.width, d.height, channels, rgb.data(), d.width * channels)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// ---- One image, every dither ----------------------------------------------

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall times of RUNS runs: the fastest and the slowest.
struct Range {
    // The extremes start the wrong way round, so the first time added becomes both the fastest and
    // the slowest.
    double low = 1e9, high = 0;
    void add(double s) { low = std::min(low, s), high = std::max(high, s); }
    std::string ms() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f-%.0f", low * 1000, high * 1000);
        return text;
    }
};

// Gives up at the first failed run. The range may then hold fewer than RUNS times, so the caller
// has to drop the row.
bool run_range(const std::vector<std::string> &args, Range &range)
{
    for (int i = 0; i < RUNS; ++i) {
        double s = run_seconds(args);
        if (s < 0) return false;
        range.add(s);
    }
    return true;
}

// What was measured on one image. The errors share one scene, one set of colours and one measure,
// so their ratios mean something. The values are complete only when bench_image has returned true.
struct Row {
    double floyd, best, reference, bound, none, magick;  // errors
    Range floyd_import, best_import, magick_run, best_one_thread, best_four_threads;
    int width, height;
    double decode_seconds, scale_seconds, search_seconds;  // qmg import's steps, in this process
};

// The share of the error above the bound, of what the nearest colour leaves above it.
double left(double error, const Row &row) { return (error - row.bound) / (row.none - row.bound); }

// Prints its table row as the last step, so a failure on the way returns false without leaving
// half a row on standard output.
bool bench_image(const std::string &qmg, const std::string &work, const std::string &image, Row &row)
{
    // Images with the same stem share their output files; that works because each file is read
    // back before the next image begins.
    const std::string name = std::filesystem::path(image).stem().string();
    const std::string picture_path = work + "/" + name + ".PIC";
    qmg::Picture picture;
    std::string error;
    // Both dithers write to the same path, so best must run second: load_picture then reads best's
    // picture, the one judged and the source of the colours.
    if (!run_range({qmg, "import", image, "--dither", "floyd", "--force", "-o", picture_path}, row.floyd_import) ||
        !run_range({qmg, "import", image, "--dither", "best", "--force", "-o", picture_path}, row.best_import) ||
        !qmg::load_picture(picture_path, picture, error)) {
        std::fprintf(stderr, "%s: qmg import failed %s\n", image.c_str(), error.c_str());
        return false;
    }
    // Every dither is judged in the colours best's search chose.
    const qmg::PictureColours colours = qmg::palette_colours(picture.palette, picture.background);

    // ImageMagick gets the same geometry, palette and background.
    const std::string palette_path = work + "/palette.png";
    // Four one-pixel images joined side by side make a 4x1 PNG, the form in which -remap takes its
    // colours. The file is rewritten for each image.
    std::vector<std::string> palette = {"convert"};
    for (const qmg::Rgb8 &c : colours) palette.push_back("xc:" + hex(c));
    palette.insert(palette.end(), {"+append", palette_path});
    if (run_seconds(palette) < 0) return false;
    // From here qmg's steps are repeated inside this process, to time them one by one without
    // process start or file writing.
    auto start = std::chrono::steady_clock::now();
    qmg::Image source = qmg::read_image(image);
    row.decode_seconds = since(start);
    row.width = source.width, row.height = source.height;
    start = std::chrono::steady_clock::now();
    std::vector<uint8_t> scaled = qmg::scale_to_picture(source, qmg::Fit::fit, int(qmg::default_jobs()), qmg::run_tasks);
    row.scale_seconds = since(start);
    start = std::chrono::steady_clock::now();
    // Only the time is wanted; the chosen colours and picture are dropped, because those judged
    // come from the file the child wrote.
    qmg::choose_colours(scaled, qmg::CHOOSE, qmg::CHOOSE, qmg::Dither::best, int(qmg::default_jobs()), qmg::run_tasks);
    row.search_seconds = since(start);
    // The same placement goes to convert: the ! makes -resize take the exact size whatever the
    // proportions, and the negative offsets of -extent move the image right and down. With x = 26
    // and y = 0 the argument reads 320x200-26-0.
    qmg::Placement place = qmg::place_image(source.width, source.height, qmg::Fit::fit);
    const std::string magick_path = work + "/" + name + "-magick.png";
    // ImageMagick's bars are black, as qmg's are.
    if (!run_range({"convert", image, "-background", hex(colours[0]), "-flatten", "-resize",
                    std::to_string(place.width) + "x" + std::to_string(place.height) + "!", "-background", "black",
                    "-extent", "320x200-" + std::to_string(place.x) + "-" + std::to_string(place.y), "-dither",
                    "FloydSteinberg", "-remap", palette_path, magick_path},
                   row.magick_run)) {
        std::fprintf(stderr, "%s: convert failed\n", image.c_str());
        return false;
    }
    qmg::Image magick = qmg::read_image(magick_path);
    // The errors need one value for each pixel of the scene, so a picture of another size can't be
    // compared.
    if (magick.width != qmg::PICTURE_WIDTH || magick.height != qmg::PICTURE_HEIGHT) return false;

    // The scene all are judged against: the image scaled in linear light over the background.
    const qmg::Layer layer = qmg::make_layer(scaled, qmg::PICTURE_WIDTH, qmg::PICTURE_HEIGHT);
    const qmg::Scene scene = qmg::compose_scene(layer, colours[0]);
    // Blurred once and used for every error below, and by the optimiser and the bound too.
    const std::vector<qmg::Lab> reference = qmg::blurred_lab(scene.pixels, scene.width, scene.height);
    auto error_of = [&](const std::vector<uint8_t> &values) {
        return qmg::picture_error(reference, values, scene.width, scene.height, colours);
    };
    // Kept in a variable because it serves twice: it is judged here and is the optimiser's first
    // starting picture below.
    const std::vector<uint8_t> floyd = qmg::dither(scene, colours, qmg::Dither::floyd);
    row.floyd = error_of(floyd);
    row.best = error_of(qmg::picture_values(picture));
    row.none = error_of(qmg::dither(scene, colours, qmg::Dither::none));
    row.magick = error_of(values_of(magick, colours));
    // Times the dithering alone, its result dropped. One and four threads take turns, so a slow
    // spell of the machine tends to fall on both.
    for (int i = 0; i < RUNS; ++i) {
        start = std::chrono::steady_clock::now();
        qmg::dither(scene, colours, qmg::Dither::best, 1, qmg::run_tasks);
        row.best_one_thread.add(since(start));
        start = std::chrono::steady_clock::now();
        qmg::dither(scene, colours, qmg::Dither::best, 4, qmg::run_tasks);
        row.best_four_threads.add(since(start));
    }
    std::vector<uint8_t> optimum;
    // The optimiser also hands back its picture, but only its error goes into the row.
    row.reference = bench::reference_dither(scene, reference, colours, floyd, REFERENCE_RESTARTS, optimum);
    row.bound = bench::error_bound(reference, colours);
    // The columns must keep the order of the header that main prints; a new one has to be added in
    // both places.
    std::printf("| %-26s | %9s | %d / %2d | %.4f | %.4f | %.4f | %.4f | %.4f | %.3f | %.3f | %.2f / %.2f / %.2f / "
                "%.2f | %s | %s | %s | %s | %s |\n",
                name.c_str(), (std::to_string(source.width) + "x" + std::to_string(source.height)).c_str(),
                picture.palette, picture.background, row.floyd, row.best, row.reference, row.bound, row.magick,
                row.best / row.floyd, row.best / row.reference, left(row.floyd, row), left(row.best, row),
                left(row.reference, row), left(row.magick, row), row.best_one_thread.ms().c_str(),
                row.best_four_threads.ms().c_str(), row.floyd_import.ms().c_str(), row.best_import.ms().c_str(),
                row.magick_run.ms().c_str());
    // An image can take long, so its row is pushed out at once even when the output goes to a file
    // or a pipe.
    std::fflush(stdout);
    return true;
}

// Takes a copy, because it sorts. An even count gives the mean of the middle two, so 1, 2, 4, 10
// gives 3; an empty list gives 0, which lets the summary print when every image failed.
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--make-images") return make_images(argv[2]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: import_bench --make-images DIR | import_bench QMG WORK_DIR IMAGE...\n");
        return 2;
    }
    std::printf("| image | size | palette / background | floyd | best | reference | bound | ImageMagick | "
                "best / floyd | best / reference | left: floyd / best / reference / ImageMagick | best 1 thread ms | "
                "best 4 threads ms | import floyd ms | import best ms | ImageMagick ms |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<Row> rows;
    int failed = 0;
    for (int i = 3; i < argc; ++i) {
        // A new row for each image, so that no earlier time stays in its ranges.
        Row row{};
        if (bench_image(argv[1], argv[2], argv[i], row))
            rows.push_back(row);
        else
            ++failed;
    }
    std::vector<double> to_floyd, to_reference, left_floyd, left_best, one_low, one_high, four_low, four_high;
    int better = 0, near_reference = 0, hd = 0, hd_faster = 0;
    double decode = 0, scale = 0, search = 0, best_total = 0, magick_total = 0;
    for (const Row &row : rows) {
        to_floyd.push_back(row.best / row.floyd);
        to_reference.push_back(row.best / row.reference);
        // For example, with a bound of 0.010 and 0.050 for the nearest colour, an error of 0.020
        // leaves 0.25 of the gap.
        left_floyd.push_back(left(row.floyd, row));
        left_best.push_back(left(row.best, row));
        // The fastest and slowest times get separate medians, so the two ends of the printed range
        // may come from different images.
        one_low.push_back(row.best_one_thread.low), one_high.push_back(row.best_one_thread.high);
        four_low.push_back(row.best_four_threads.low), four_high.push_back(row.best_four_threads.high);
        better += row.best < row.floyd;
        // A reference of 0.0200 lets best reach 0.0206. Images on which best beats the reference
        // count too.
        near_reference += row.best <= row.reference * 1.03;
        // A strict test: the ranges must not even touch. Both counters belong to the if, so
        // hd_faster can't exceed hd.
        if (row.width == 1920 && row.height == 1080) ++hd, hd_faster += row.best_import.high < row.magick_run.low;
        decode += row.decode_seconds, scale += row.scale_seconds, search += row.search_seconds;
        best_total += row.best_import.low, magick_total += row.magick_run.low;
    }
    std::printf("\n%zu images%s. best's error: median %.3f of floyd's (%d images better), median %.3f of the "
                "reference's (%d within 3%%).\n",
                rows.size(), failed ? (", " + std::to_string(failed) + " failed").c_str() : "", median(to_floyd),
                better, median(to_reference), near_reference);
    std::printf("Of the error the nearest colour leaves above the bound, floyd leaves a median %.2f, best %.2f.\n",
                median(left_floyd), median(left_best));
    std::printf("best on one 320x200 picture, median over the images (fastest-slowest of %d runs): %.0f-%.0f ms on "
                "1 thread, %.0f-%.0f ms on 4.\n",
                RUNS, median(one_low) * 1000, median(one_high) * 1000, median(four_low) * 1000,
                median(four_high) * 1000);
    std::printf("qmg import with best, 1920x1080 images: slowest run faster than ImageMagick's fastest on %d of %d; "
                "all images: %.2f s against ImageMagick's %.2f s (fastest runs).\n",
                hd_faster, hd, best_total, magick_total);
    std::printf("qmg import's steps over all images, in one process: decoding %.0f ms, scaling %.0f ms, "
                "colour search and dithering %.0f ms\n",
                decode * 1000, scale * 1000, search * 1000);
    // One failed image doesn't stop the others, but it still shows in the exit status.
    return failed ? 1 : 0;
}
