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

#include "pictures/colour_search.h"
#include "pictures/geometry.h"
#include "pictures/picture_error.h"
#include "pictures/picture_file.h"
#include "pictures/scene.h"
#include "qmg/import/image.h"
#include "qmg/picture.h"
#include "qmg/work_pool.h"

extern char **environ;

namespace {

constexpr int RUNS = 3;  // each tool runs this often on each image; the fastest run counts

// The wall time of one run of `args`, output thrown away; negative when it failed.
double run_seconds(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = -1;
    bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

double fastest(const std::vector<std::string> &args)
{
    double best = 1e9;
    for (int i = 0; i < RUNS; ++i) {
        double s = run_seconds(args);
        if (s < 0) return -1;
        best = std::min(best, s);
    }
    return best;
}

std::string hex(qmg::Rgb8 c)
{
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

const Drawing drawings[] = {
    {"hue-sweep", 800, 600,
     [](double x, double y, double &r, double &g, double &b) {
         double h = x * 6;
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

int make_images(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    for (const Drawing &d : drawings) {
        const int channels = d.alpha ? 4 : 3;
        std::vector<uint8_t> rgb(std::size_t(d.width) * d.height * channels);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                double r, g, b;
                d.paint((x + 0.5) / d.width, (y + 0.5) / d.height, r, g, b);
                uint8_t *p = &rgb[(std::size_t(y) * d.width + x) * channels];
                p[0] = uint8_t(std::lround(std::clamp(r, 0.0, 1.0) * 255));
                p[1] = uint8_t(std::lround(std::clamp(g, 0.0, 1.0) * 255));
                p[2] = uint8_t(std::lround(std::clamp(b, 0.0, 1.0) * 255));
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

// ---- One image, both tools ------------------------------------------------

struct Row {
    double qmg_error, magick_error, qmg_seconds, magick_seconds;
    double decode_seconds, scale_seconds, search_seconds;  // qmg import's steps, in this process
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool bench_image(const std::string &qmg, const std::string &work, const std::string &image, Row &row)
{
    const std::string name = std::filesystem::path(image).stem().string();
    const std::string picture_path = work + "/" + name + ".PIC";
    row.qmg_seconds = fastest({qmg, "import", image, "-o", picture_path});
    qmg::Picture picture;
    std::string error;
    if (row.qmg_seconds < 0 || !qmg::load_picture(picture_path, picture, error)) {
        std::fprintf(stderr, "%s: qmg import failed %s\n", image.c_str(), error.c_str());
        return false;
    }
    const qmg::PictureColours colours = qmg::palette_colours(picture.palette, picture.background);

    // ImageMagick gets the same geometry, palette and background.
    const std::string palette_path = work + "/palette.png";
    std::vector<std::string> palette = {"convert"};
    for (const qmg::Rgb8 &c : colours) palette.push_back("xc:" + hex(c));
    palette.insert(palette.end(), {"+append", palette_path});
    if (run_seconds(palette) < 0) return false;
    auto start = std::chrono::steady_clock::now();
    qmg::Image source = qmg::read_image(image);
    row.decode_seconds = since(start);
    start = std::chrono::steady_clock::now();
    std::vector<uint8_t> scaled = qmg::scale_to_picture(source, qmg::Fit::fit, int(qmg::default_jobs()), qmg::run_tasks);
    row.scale_seconds = since(start);
    start = std::chrono::steady_clock::now();
    qmg::choose_colours(scaled, qmg::CHOOSE, qmg::CHOOSE, qmg::Dither::floyd, int(qmg::default_jobs()), qmg::run_tasks);
    row.search_seconds = since(start);
    qmg::Placement place = qmg::place_image(source.width, source.height, qmg::Fit::fit);
    const std::string magick_path = work + "/" + name + "-magick.png";
    row.magick_seconds = fastest({"convert", image, "-background", hex(colours[0]), "-flatten", "-resize",
                                  std::to_string(place.width) + "x" + std::to_string(place.height) + "!", "-extent",
                                  "320x200-" + std::to_string(place.x) + "-" + std::to_string(place.y), "-dither",
                                  "FloydSteinberg", "-remap", palette_path, magick_path});
    if (row.magick_seconds < 0) {
        std::fprintf(stderr, "%s: convert failed\n", image.c_str());
        return false;
    }
    qmg::Image magick = qmg::read_image(magick_path);
    if (magick.width != qmg::PICTURE_WIDTH || magick.height != qmg::PICTURE_HEIGHT) return false;

    // The scene both are judged against: the image scaled in linear light over the background.
    qmg::Layer layer = qmg::make_layer(scaled, qmg::PICTURE_WIDTH, qmg::PICTURE_HEIGHT);
    qmg::Scene scene = qmg::compose_scene(layer, colours[0]);
    std::vector<qmg::Lab> reference = qmg::blurred_lab(scene.pixels, scene.width, scene.height);
    row.qmg_error = qmg::picture_error(reference, qmg::picture_values(picture), scene.width, scene.height, colours);
    row.magick_error = qmg::picture_error(reference, values_of(magick, colours), scene.width, scene.height, colours);
    std::printf("| %-28s | %9s | %d / %2d | %.4f | %.4f | %.2f | %6.1f | %6.1f | %.2f |\n", name.c_str(),
                (std::to_string(source.width) + "x" + std::to_string(source.height)).c_str(), picture.palette,
                picture.background, row.qmg_error, row.magick_error, row.qmg_error / row.magick_error,
                row.qmg_seconds * 1000, row.magick_seconds * 1000, row.qmg_seconds / row.magick_seconds);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--make-images") return make_images(argv[2]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: import_bench --make-images DIR | import_bench QMG WORK_DIR IMAGE...\n");
        return 2;
    }
    std::printf("| image | size | palette / background | qmg error | ImageMagick error | error ratio | qmg ms | "
                "ImageMagick ms | time ratio |\n|---|---|---|---|---|---|---|---|---|\n");
    int images = 0, better = 0, faster = 0, failed = 0;
    double qmg_total = 0, magick_total = 0, decode = 0, scale = 0, search = 0;
    for (int i = 3; i < argc; ++i) {
        Row row{};
        if (!bench_image(argv[1], argv[2], argv[i], row)) {
            ++failed;
            continue;
        }
        ++images;
        better += row.qmg_error < row.magick_error;
        faster += row.qmg_seconds < row.magick_seconds;
        qmg_total += row.qmg_seconds;
        magick_total += row.magick_seconds;
        decode += row.decode_seconds, scale += row.scale_seconds, search += row.search_seconds;
    }
    std::printf("\n%d images: qmg import's error smaller on %d, faster on %d; total time %.2f s against %.2f s "
                "(%.2f)%s\n",
                images, better, faster, qmg_total, magick_total, qmg_total / magick_total,
                failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    std::printf("qmg import's steps over all images, in one process: decoding %.0f ms, scaling %.0f ms, "
                "colour search and dithering %.0f ms\n",
                decode * 1000, scale * 1000, search * 1000);
    return failed ? 1 : 0;
}
