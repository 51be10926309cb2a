// The subcommands of qmg, one file each. Each adds itself to the program's
// options; its callback runs the command and stores its exit status.
#pragma once

#include <CLI/CLI.hpp>

namespace qmg {

void add_view_command(CLI::App &app, int &status);
void add_show_command(CLI::App &app, int &status);
void add_check_command(CLI::App &app, int &status);
void add_unpack_command(CLI::App &app, int &status);
void add_pack_command(CLI::App &app, int &status);
void add_import_command(CLI::App &app, int &status);
void add_studio_command(CLI::App &app, int &status);

}  // namespace qmg
