// qmg: see, check, unpack and pack PC Paint pictures and packed picture files.
#include <CLI/CLI.hpp>

#include <signal.h>
#include <iostream>

#include "platform/host/files/safe_replace.h"

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace {

// Ended by a signal, qmg leaves no temporary file behind, then ends as the signal would.
void end_on_signal(int number)
{
    host::remove_pending_temp_file();
    signal(number, SIG_DFL);
    raise(number);  // SA_NODEFER: delivered at once, with the default action
}

void install_ending_handler(int number)
{
    // A signal ignored by whoever started qmg (nohup) stays ignored.
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(number, &action, nullptr);
}

}  // namespace

int main(int argc, char **argv)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        install_ending_handler(number);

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
