// qmg import: PNG and JPEG images made into pictures (and packed pictures).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "pack/output_name.h"
#include "pack/picture_layout.h"
#include "platform/files.h"
#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/import/import.h"
#include "qmg/options.h"
#include "qmg/output_file.h"
#include "qmg/output_plan.h"
#include "qmg/progress.h"
#include "qmg/work_pool.h"

namespace qmg {

namespace {

struct ImportCommand {
    std::vector<std::string> images;
    std::string output;
    bool packed = false;
    std::string palette = "auto", background = "auto", dither = DITHER_NAMES[0].name;
    bool fit = false, fill = false, force = false;
    unsigned jobs = 0;
};

// `path` with the extension of its last component, if any, made `extension`.
std::string with_extension(const std::string &path, const char *extension)
{
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    char *dot = extension_start(name.data(), PATH_SEPARATORS);
    return (dot ? path.substr(0, std::size_t(dot - name.data())) : path) + extension;
}

// Empty when `image` became `output` (and its packed file), else why not;
// `in_place` tells whether every file is there, even if a folder was not flushed.
std::string import_one(const std::string &image, const std::string &output, bool packed,
                       const ImportOptions &options, std::string &chosen, bool &in_place)
{
    in_place = false;
    ImportedPicture picture;
    try {
        picture = import_image(image, options);
    } catch (const ImportError &e) {
        return e.what();
    } catch (const std::bad_alloc &) {
        return "not enough memory";
    }
    std::string error, failure;
    if (!write_output_file(output, picture.file, error, &in_place)) {
        // A picture in place whose folder was not flushed still gets its packed file.
        if (!in_place) return output + ": " + error;
        failure = output + ": " + error;
    }
    chosen = output + " (palette " + std::to_string(picture.picture.palette) + ", background " +
             std::to_string(picture.picture.background) + ")";
    if (packed) {
        std::vector<uint8_t> bytes(PACKED_FILE_MAX);
        bytes.resize(pack_picture(picture.file.data(), bytes.data()));
        std::string name = packed_name(output);
        // The picture is in place by now: whether all is, the packed file tells.
        if (!write_output_file(name, bytes, error, &in_place))
            return (failure.empty() ? "" : failure + "; ") + name + ": " + error;
        chosen += " and " + name;
    }
    return failure;
}

// "auto" or a number in 0..last.
CLI::Validator auto_or_number(int last)
{
    return CLI::Validator(
        [last](std::string &value) -> std::string {
            if (value == "auto") return {};
            try {
                std::size_t used = 0;
                int n = std::stoi(value, &used);
                if (used == value.size() && n >= 0 && n <= last) return {};
            } catch (const std::exception &) {
            }
            return "must be auto or a number from 0 to " + std::to_string(last) + ": " + value;
        },
        "auto|0.." + std::to_string(last));
}

int run(const ImportCommand &command)
{
    if (!command.output.empty() && command.images.size() != 1)
        throw CLI::ValidationError("-o", "-o names one picture: give one IMAGE with it");
    ImportOptions options;
    options.palette = command.palette == "auto" ? CHOOSE : std::stoi(command.palette);
    options.background = command.background == "auto" ? CHOOSE : std::stoi(command.background);
    dither_named(command.dither.c_str(), options.dither);
    options.fit = command.fill ? Fit::fill : Fit::fit;

    // Two images of one picture name (cat.png, cat.jpg) would race for it: the first one wins.
    std::vector<std::string> names(command.images.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = command.output.empty() ? with_extension(command.images[i], ".PIC") : command.output;
    // NAME.PIC may be a picture drawn by hand; NAME.QMG is replaced as quimp replaces it.
    OutputPlan plan = plan_outputs(command.images, names, "picture", Replaces::nothing, command.force);
    const std::vector<std::string> &images = plan.inputs, &outputs = plan.outputs;
    for (std::size_t i = 0; i < images.size(); ++i)
        if (plan.refused[i].empty() && command.packed)
            plan.refused[i] = output_refusal(images[i], packed_name(outputs[i]), plan.read, Replaces::any_file, false);
    const unsigned jobs = command.jobs ? command.jobs : default_jobs();
    options.threads = images.size() == 1 ? int(jobs) : 1;
    options.run = run_tasks;
    Progress progress(images.size(), "imported");
    run_tasks(images.size(), jobs, [&](std::size_t i) {
        std::string chosen;
        bool in_place = false;
        std::string failure = plan.refused[i].empty()
                                  ? import_one(images[i], outputs[i], command.packed, options, chosen, in_place)
                                  : plan.refused[i];
        if (failure.empty())
            progress.done("", images[i] + ": " + chosen);
        else if (in_place)
            progress.done_unflushed("qmg import: " + images[i] + ": " + failure);
        else
            progress.done("qmg import: " + images[i] + ": " + failure);
    });
    progress.finish();
    return progress.all_well() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

void add_import_command(CLI::App &app, int &status)
{
    auto command = std::make_shared<ImportCommand>();
    CLI::App *sub = app.add_subcommand("import", "Make each PNG or JPEG image into a picture, NAME.PIC beside it");
    sub->add_option("IMAGE", command->images, "images (PNG or JPEG)")->required();
    add_output_option(*sub, command->output, "the picture to write (one IMAGE only; default NAME.PIC beside it)");
    sub->add_flag("--qmg", command->packed, "also write the packed picture, NAME.QMG beside the picture");
    sub->add_flag("--force", command->force, "replace an existing picture of the output's name");
    sub->add_option("--palette", command->palette, "palette 0 to 5, or auto: the one that shows the image best")
        ->check(auto_or_number(PALETTE_COUNT - 1));
    sub->add_option("--background", command->background,
                    "background colour 0 to 15, or auto: the one that shows the image best")
        ->check(auto_or_number(BACKGROUND_COUNT - 1));
    std::string dithers;
    std::vector<std::string> dither_names;
    for (const DitherName &d : DITHER_NAMES) {
        dithers += (dithers.empty() ? "" : "; ") + std::string(d.name) + ": " + d.description;
        dither_names.push_back(d.name);
    }
    sub->add_option("--dither", command->dither, dithers + " (default " + DITHER_NAMES[0].name + ")")
        ->check(CLI::IsMember(dither_names));
    CLI::Option *fit = sub->add_flag("--fit", command->fit, "keep the whole image, with black bars (default)");
    sub->add_flag("--fill", command->fill, "fill the screen, cropping the image's centre")->excludes(fit);
    sub->add_option("-j,--jobs", command->jobs, "threads to work on (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    sub->callback([command, &status] { status = run(*command); });
}

}  // namespace qmg
