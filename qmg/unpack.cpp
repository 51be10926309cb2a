// qmg unpack: a packed picture back to a picture that packs to the same bytes.
#include <memory>
#include <string>
#include <vector>

#include "pack/output_name.h"
#include "pictures/picture_file.h"
#include "platform/files.h"
#include "qmg/batch_writer.h"
#include "qmg/commands.h"
#include "qmg/options.h"
#include "qmg/output_plan.h"
#include "qmg/picture.h"

namespace qmg {

namespace {

struct UnpackOptions {
    std::vector<std::string> files;
    std::string output;
    bool force = false;
    unsigned jobs = 0;
};

// NAME.QMG gives NAME.PIC.
std::string picture_name(const std::string &packed)
{
    std::vector<char> name(packed.begin(), packed.end());
    name.push_back('\0');
    char *dot = extension_start(name.data(), PATH_SEPARATORS);
    if (dot != nullptr)
        *dot = '\0';
    return std::string(name.data()) + ".PIC";
}

// The picture file of the packed picture `path` into `bytes`; empty, or why not.
std::string unpack_one(const std::string &path, std::vector<uint8_t> &bytes)
{
    FileBytes file;
    Picture picture;
    std::string error;
    if (!read_file(path, READ_LIMIT, file, error))
        return error;
    FileKind kind = kind_by_bytes(file);
    if (kind == FileKind::picture)
        return "already a picture, not a packed one";
    if (kind == FileKind::neither)
        return NOT_A_PICTURE;
    if (auto fault = decode_packed(file, picture))
        return "offset " + std::to_string(fault->offset) + ": " + fault->what;
    // As PC Paint writes it, signature included, so a paint program takes it as its own.
    bytes = painted_picture_file(picture);
    return std::string();
}

int unpack(const UnpackOptions &options)
{
    std::vector<std::string> outputs;
    for (const std::string &file : options.files)
        outputs.push_back(options.output.empty() ? picture_name(file) : options.output);
    // NAME.PIC is most often the picture it was packed from: never replaced unasked.
    OutputPlan plan = plan_outputs(options.files, outputs, "picture", Replaces::nothing, options.force);
    return write_batched(plan, "qmg unpack", "unpacked", options.jobs,
                         [&](std::size_t i, std::vector<uint8_t> &bytes) { return unpack_one(plan.inputs[i], bytes); });
}

}  // namespace

void add_unpack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<UnpackOptions>();
    CLI::App *command = app.add_subcommand("unpack", "Turn each .QMG back into a 16,391-byte .PIC");
    command->add_option("FILE", options->files, "packed pictures (.QMG)")->required();
    add_output_option(*command, options->output, "the picture to write (one FILE only; default NAME.PIC)");
    command->add_flag("--force", options->force, "replace a file of the output's name");
    add_jobs_option(*command, options->jobs);
    command->callback([options, &status] {
        if (!options->output.empty() && options->files.size() > 1)
            throw CLI::ValidationError("--output", "names one picture, so it takes one FILE");
        status = unpack(*options);
    });
}

}  // namespace qmg
