// qmg: see, check, unpack and pack PC Paint pictures and packed picture files.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "platform/host/files/safe_replace.h"

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace {

// Ended by a signal, qmg leaves no temporary file behind, then ends as the signal would.
void end_on_signal(int number)
{
    host::remove_pending_temp_file();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace

int main(int argc, char **argv)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(number, end_on_signal);

    CLI::App app{"qmg: see, check, unpack, batch-pack and import PC Paint pictures (.PIC) and packed pictures (.QMG)",
                 "qmg"};
    app.set_version_flag("--version", "qmg " QMG_VERSION);
    app.require_subcommand(1);

    int status = qmg::EXIT_OK;
    qmg::add_view_command(app, status);
    qmg::add_show_command(app, status);
    qmg::add_check_command(app, status);
    qmg::add_unpack_command(app, status);
    qmg::add_pack_command(app, status);
    qmg::add_import_command(app, status);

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
