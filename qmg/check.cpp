// qmg check: is each file a sound picture or packed picture, and if not, where does it go wrong.
#include <iostream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/picture.h"

namespace qmg {

namespace {

int check(const std::vector<std::string> &files)
{
    int status = EXIT_OK;
    for (const std::string &path : files) {
        FileBytes file;
        std::string error;
        if (!read_file(path, READ_LIMIT, file, error)) {
            std::cerr << "qmg check: " << path << ": " << error << "\n";
            status = EXIT_FAILED;
            continue;
        }
        FileKind kind = file_kind(path, file);
        if (kind == FileKind::neither) {
            std::cout << path << ": " << NOT_A_PICTURE << "\n";
            status = EXIT_FAILED;
            continue;
        }
        std::optional<Fault> fault = kind == FileKind::picture ? check_picture_file(file) : check_packed(file);
        if (fault) {
            std::cout << path << ": offset " << fault->offset << ": " << fault->what << "\n";
            status = EXIT_FAILED;
        } else {
            std::cout << path << ": ok\n";
        }
    }
    return status;
}

}  // namespace

void add_check_command(CLI::App &app, int &status)
{
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App *command =
        app.add_subcommand("check", "Validate each .PIC or .QMG: FILE: ok, or the first fault and its offset");
    command->add_option("FILE", *files, "pictures (.PIC) or packed pictures (.QMG)")->required();
    command->callback([files, &status] { status = check(*files); });
}

}  // namespace qmg
