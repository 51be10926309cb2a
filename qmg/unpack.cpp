// qmg unpack: a packed picture back to a picture that packs to the same bytes.
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "pack/output_name.h"
#include "platform/files.h"
#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/output_file.h"
#include "qmg/picture.h"

namespace qmg {

namespace {

struct UnpackOptions {
    std::vector<std::string> files;
    std::string output;
    bool force = false;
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

bool unpack_one(const std::string &path, const std::string &output, bool force, std::string &error)
{
    FileBytes file;
    Picture picture;
    if (!read_file(path, READ_LIMIT, file, error))
        return false;
    if (auto fault = decode_packed(file, picture)) {
        error = "offset " + std::to_string(fault->offset) + ": " + fault->what;
        return false;
    }
    // Most often the picture it was packed from: never replaced unasked.
    struct stat info {};
    if (!force && lstat(output.c_str(), &info) == 0) {
        error = output + " exists (--force replaces it)";
        return false;
    }
    if (!write_output_file(output, picture_file_bytes(picture), error)) {
        error = output + ": " + error;
        return false;
    }
    return true;
}

int unpack(const UnpackOptions &options)
{
    int status = EXIT_OK;
    for (const std::string &path : options.files) {
        std::string output = options.output.empty() ? picture_name(path) : options.output;
        std::string error;
        if (!unpack_one(path, output, options.force, error)) {
            std::cerr << "qmg unpack: " << path << ": " << error << "\n";
            status = EXIT_FAILED;
        }
    }
    return status;
}

}  // namespace

void add_unpack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<UnpackOptions>();
    CLI::App *command = app.add_subcommand("unpack", "Turn each .QMG back into a 16,391-byte .PIC");
    command->add_option("FILE", options->files, "packed pictures (.QMG)")->required();
    command->add_option("-o,--output", options->output, "the picture to write (one FILE only; default NAME.PIC)");
    command->add_flag("--force", options->force, "replace a file of the output's name");
    command->callback([options, &status] {
        if (!options->output.empty() && options->files.size() > 1)
            throw CLI::ValidationError("--output", "names one picture, so it takes one FILE");
        status = unpack(*options);
    });
}

}  // namespace qmg
