// qmg pack: many pictures packed as build/quimp packs one, on a pool of threads.
#include <iostream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

namespace {
struct PackOptions {
    std::vector<std::string> files;
    unsigned jobs = 0;
};
}  // namespace

void add_pack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<PackOptions>();
    CLI::App *pack = app.add_subcommand("pack", "Pack each .PIC into NAME.QMG beside it, as quimp does");
    pack->add_option("FILE", options->files, "pictures (.PIC)")->required();
    pack->add_option("-j,--jobs", options->jobs, "threads to pack on (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    pack->callback([options, &status] {
        std::cerr << "qmg pack: not built yet\n";
        status = EXIT_FAILED;
    });
}

}  // namespace qmg
