// qmg unpack: a packed picture back to a picture that packs to the same bytes.
#include <iostream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

namespace {
struct UnpackOptions {
    std::vector<std::string> files;
    std::string output;
    bool force = false;
};
}  // namespace

void add_unpack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<UnpackOptions>();
    CLI::App *unpack = app.add_subcommand("unpack", "Turn each .QMG back into a 16,391-byte .PIC");
    unpack->add_option("FILE", options->files, "packed pictures (.QMG)")->required();
    unpack->add_option("-o,--output", options->output, "the picture to write (one FILE only; default FILE.PIC)");
    unpack->add_flag("--force", options->force, "replace a picture that already exists");
    unpack->callback([options, &status] {
        std::cerr << "qmg unpack: not built yet\n";
        status = EXIT_FAILED;
    });
}

}  // namespace qmg
