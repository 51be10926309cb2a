// qmg show: a picture in the terminal, two pixel rows a character cell.
#include <iostream>
#include <string>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

namespace {
struct ShowOptions {
    std::string file;
    bool force = false;
};
}  // namespace

void add_show_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<ShowOptions>();
    CLI::App *show = app.add_subcommand("show", "Show a .PIC or .QMG in the terminal");
    show->add_option("FILE", options->file, "a picture (.PIC) or packed picture (.QMG)")->required();
    show->add_flag("--force", options->force, "write the picture even when standard output is not a terminal");
    show->callback([options, &status] {
        std::cerr << "qmg show: not built yet\n";
        status = EXIT_FAILED;
    });
}

}  // namespace qmg
