// qmg pack: many pictures packed as build/quimp packs one, on a pool of threads.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/output_file.h"
#include "qmg/picture.h"
#include "qmg/progress.h"
#include "qmg/work_pool.h"

namespace qmg {

namespace {

struct PackOptions {
    std::vector<std::string> files;
    unsigned jobs = 0;
};

// Empty when `path` was packed, else why not.
std::string pack_one(const std::string &path, const std::string &output)
{
    FileBytes file;
    std::string error;
    if (!read_file(path, PICTURE_READ_SIZE, file, error))
        return error;
    if (file.bytes.size() < static_cast<std::size_t>(PICTURE_READ_SIZE))
        return "too short: " + std::to_string(file.bytes.size()) + " bytes, a picture has at least 16,384";
    if (same_file(path, output))
        return "its packed file " + output + " would replace the picture itself";
    std::vector<uint8_t> packed(PACKED_FILE_MAX);
    packed.resize(pack_picture(file.bytes.data(), packed.data()));
    if (!write_output_file(output, packed, error))
        return output + ": " + error;
    return std::string();
}

int pack(const PackOptions &options)
{
    const std::vector<std::string> &files = options.files;
    // Two pictures of one packed name (cat.pic, cat.PIC) would race for it: the first one wins.
    std::vector<std::string> outputs(files.size());
    std::vector<std::string> refused(files.size());
    std::map<std::string, std::size_t> first_of_output;
    for (std::size_t i = 0; i < files.size(); ++i) {
        outputs[i] = packed_name(files[i]);
        auto [at, added] = first_of_output.emplace(outputs[i], i);
        if (!added)
            refused[i] = outputs[i] + " is already the packed file of " + files[at->second];
    }

    Progress progress(files.size(), "packed");
    run_tasks(files.size(), options.jobs ? options.jobs : default_jobs(), [&](std::size_t i) {
        std::string failure = refused[i].empty() ? pack_one(files[i], outputs[i]) : refused[i];
        progress.done(failure.empty() ? failure : "qmg pack: " + files[i] + ": " + failure);
    });
    progress.finish();
    return progress.failed() ? EXIT_FAILED : EXIT_OK;
}

}  // namespace

void add_pack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<PackOptions>();
    CLI::App *command = app.add_subcommand("pack", "Pack each .PIC into NAME.QMG beside it, as quimp does");
    command->add_option("FILE", options->files, "pictures (.PIC)")->required();
    command->add_option("-j,--jobs", options->jobs, "threads to pack on (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    command->callback([options, &status] { status = pack(*options); });
}

}  // namespace qmg
