// qmg view: pictures and packed pictures to PNG.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qmg/batch_writer.h"
#include "qmg/commands.h"
#include "qmg/options.h"
#include "qmg/output_plan.h"
#include "qmg/picture.h"
#include "qmg/png_image.h"

namespace qmg {

namespace {

// Turns pictures into indexed PNGs, one output for each input. The callback checks the options and
// calls view, which plans the output names and gives write_batched a function that loads one
// picture, expands it with picture_image and encodes the result. Each call of that function has
// its own picture and error text, and only reads the shared plan and options.
struct ViewOptions {
    std::vector<std::string> files;
    std::string output;
    int scale = 1;
    bool aspect = false;
    bool force = false;
    unsigned jobs = 0;
};

// Pixels 1.2 times as tall as wide: 200 lines become 240.
constexpr int ASPECT_HEIGHT = 240;
// Four colours: two bits a pixel, as in CGA memory.
constexpr int PIXEL_BITS = 2;
constexpr int PIXELS_A_BYTE = 8 / PIXEL_BITS;

IndexedImage picture_image(const Picture &picture, int scale, bool aspect)
{
    IndexedImage image;
    image.width = PICTURE_WIDTH * scale;
    image.height = (aspect ? ASPECT_HEIGHT : PICTURE_HEIGHT) * scale;
    image.bit_depth = PIXEL_BITS;
    std::array<host::Rgb, 4> colours = picture_colours(picture.palette, picture.background);
    image.palette.assign(colours.begin(), colours.end());
    std::size_t row_bytes = static_cast<std::size_t>(image.width) / PIXELS_A_BYTE;
    image.pixels.resize(row_bytes * image.height);
    // Each picture line is made into a row once, then copied; unscaled, the
    // bank's own line is the row.
    std::vector<uint8_t> line(row_bytes);
    // Matches no picture line, so the first scaled row is always built.
    int line_y = -1;
    uint8_t *out = image.pixels.data();
    for (int row = 0; row < image.height; ++row, out += row_bytes) {
        int y = aspect ? row * PICTURE_HEIGHT / (ASPECT_HEIGHT * scale) : row / scale;
        if (scale == 1) {
            std::copy_n(picture.line(y), row_bytes, out);
            continue;
        }
        // y never goes down from row to row, so remembering one line is enough.
        if (y != line_y) {
            // Pixels are ORed in below, so bits of the previous line would otherwise remain.
            std::fill(line.begin(), line.end(), 0);
            int column = 0;
            for (int x = 0; x < PICTURE_WIDTH; ++x)
                for (int copy = 0; copy < scale; ++copy, ++column) {
                    // The leftmost pixel takes the highest bits, as PNG requires: column 0 shifts
                    // by 6, column 3 by 0, and column 5 by 4 in the second byte.
                    int shift = 8 - PIXEL_BITS * (column % PIXELS_A_BYTE + 1);
                    line[column / PIXELS_A_BYTE] |= static_cast<uint8_t>(picture.pixel(x, y) << shift);
                }
            line_y = y;
        }
        std::copy(line.begin(), line.end(), out);
    }
    return image;
}

int view(const ViewOptions &options)
{
    std::vector<std::string> outputs;
    // The suffix follows the whole name, so A.PIC and A.QMG get different outputs.
    for (const std::string &file : options.files)
        outputs.push_back(options.output.empty() ? file + ".png" : options.output);
    OutputPlan plan = plan_outputs(options.files, outputs, "PNG", Replaces::png, options.force);
    return write_batched(plan, "qmg view", "viewed", options.jobs, [&](std::size_t i, std::vector<uint8_t> &png) {
        Picture picture;
        std::string error;
        // Encoding runs only after a successful load; whichever step fails leaves its message in
        // error.
        if (!load_picture(plan.inputs[i], picture, error) ||
            !encode_png(picture_image(picture, options.scale, options.aspect), png, error))
            return error;
        return std::string();
    });
}

}  // namespace

void add_view_command(CLI::App &app, int &status)
{
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<ViewOptions>();
    CLI::App *command =
        app.add_subcommand("view", "Write each .PIC or .QMG as an indexed PNG in its own four colours");
    command->add_option("FILE", options->files, "pictures (.PIC) or packed pictures (.QMG)")->required();
    add_output_option(*command, options->output, "the PNG to write (one FILE only; default FILE.png)");
    command->add_option("--scale", options->scale, "repeat each pixel N times across and down")
        ->check(CLI::Range(1, 16));
    command->add_flag("--aspect", options->aspect, "make pixels 1.2 times as tall as wide, as on a 4:3 screen");
    command->add_flag("--force", options->force, "replace an existing file of the output's name that is not a PNG");
    add_jobs_option(*command, options->jobs);
    command->callback([options, &status] {
        // One output name would otherwise be given to every input.
        if (!options->output.empty() && options->files.size() > 1)
            throw CLI::ValidationError("--output", "names one PNG, so it takes one FILE");
        status = view(*options);
    });
}

}  // namespace qmg
