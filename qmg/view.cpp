// qmg view: pictures and packed pictures to PNG.
#include <iostream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

namespace {
struct ViewOptions {
    std::vector<std::string> files;
    std::string output;
    int scale = 1;
    bool aspect = false;
};
}  // namespace

void add_view_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<ViewOptions>();
    CLI::App *view = app.add_subcommand("view", "Write each .PIC or .QMG as an indexed PNG in its own four colours");
    view->add_option("FILE", options->files, "pictures (.PIC) or packed pictures (.QMG)")->required();
    view->add_option("-o,--output", options->output, "the PNG to write (one FILE only; default FILE.png)");
    view->add_option("--scale", options->scale, "repeat each pixel N times across and down")->check(CLI::Range(1, 16));
    view->add_flag("--aspect", options->aspect, "make pixels 1.2 times as tall as wide, as on a 4:3 screen");
    view->callback([options, &status] {
        std::cerr << "qmg view: not built yet\n";
        status = EXIT_FAILED;
    });
}

}  // namespace qmg
