// qmg pack: many pictures packed as build/quimp packs one, on a pool of threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "qmg/batch_writer.h"
#include "qmg/commands.h"
#include "qmg/options.h"
#include "qmg/output_file.h"
#include "qmg/output_plan.h"
#include "qmg/picture.h"

namespace qmg {

namespace {

struct PackOptions {
    std::vector<std::string> files;
    unsigned jobs = 0;
};

// The packed file of `path` into `packed`; empty, or why not.
std::string pack_one(const std::string &path, std::vector<uint8_t> &packed)
{
    FileBytes file;
    std::string error;
    if (!read_file(path, PICTURE_READ_SIZE, file, error))
        return error;
    if (file.bytes.size() < static_cast<std::size_t>(PICTURE_READ_SIZE))
        return "too short: " + std::to_string(file.bytes.size()) + " bytes, a picture has at least 16,384";
    packed.resize(PACKED_FILE_MAX);
    packed.resize(pack_picture(file.bytes.data(), packed.data()));
    return std::string();
}

int pack(const PackOptions &options)
{
    std::vector<std::string> outputs;
    for (const std::string &file : options.files)
        outputs.push_back(packed_name(file));
    // Two pictures of one packed name (cat.pic, cat.PIC) would race for it: the first one wins.
    OutputPlan plan = plan_outputs(options.files, outputs, "packed file", Replaces::any_file, false);
    return write_batched(plan, "qmg pack", "packed", options.jobs,
                         [&](std::size_t i, std::vector<uint8_t> &bytes) { return pack_one(plan.inputs[i], bytes); });
}

}  // namespace

void add_pack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<PackOptions>();
    CLI::App *command = app.add_subcommand("pack", "Pack each .PIC into NAME.QMG beside it, as quimp does");
    command->add_option("FILE", options->files, "pictures (.PIC)")->required();
    add_jobs_option(*command, options->jobs);
    command->callback([options, &status] { status = pack(*options); });
}

}  // namespace qmg
