// qmg: see, check, unpack and pack PC Paint pictures and packed picture files.
#include <CLI/CLI.hpp>

#include <iostream>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

int main(int argc, char **argv)
{
    CLI::App app{"qmg: see, check, unpack and batch-pack PC Paint pictures (.PIC) and packed pictures (.QMG)",
                 "qmg"};
    app.set_version_flag("--version", "qmg " QMG_VERSION);
    app.require_subcommand(1);

    int status = qmg::EXIT_OK;
    qmg::add_view_command(app, status);
    qmg::add_show_command(app, status);
    qmg::add_check_command(app, status);
    qmg::add_unpack_command(app, status);
    qmg::add_pack_command(app, status);

    try {
        // CLI11 would only say that a subcommand is required.
        if (argc > 1 && argv[1][0] != '-') {
            try {
                app.get_subcommand(argv[1]);
            } catch (const CLI::OptionNotFound &) {
                throw CLI::ExtrasError("unknown subcommand " + std::string(argv[1]), CLI::ExitCodes::ExtrasError);
            }
        }
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // CLI11's own codes are not the ones scripts expect of a bad argument.
        std::cerr << "qmg: " << e.what() << "\nRun 'qmg --help' for more information.\n";
        return qmg::EXIT_USAGE;
    }
    return status;
}
