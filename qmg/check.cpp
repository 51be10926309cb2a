// qmg check: is each file a sound picture or packed picture, and if not, where does it go wrong.
#include <iostream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

void add_check_command(CLI::App &app, int &status)
{
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App *check = app.add_subcommand("check", "Validate each .PIC or .QMG: FILE: ok, or the first fault and its offset");
    check->add_option("FILE", *files, "pictures (.PIC) or packed pictures (.QMG)")->required();
    check->callback([files, &status] {
        std::cerr << "qmg check: not built yet\n";
        status = EXIT_FAILED;
    });
}

}  // namespace qmg
