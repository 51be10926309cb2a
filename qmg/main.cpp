// qmg: see, check, unpack, pack and import PC Paint pictures and packed picture files; open the studio page.
#include <CLI/CLI.hpp>

#include <signal.h>
#include <iostream>

#include "platform/host/files/safe_replace.h"

#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/standard_output.h"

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

// The subcommand that `argv` names, or null.
CLI::App *named_subcommand(CLI::App &app, int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return nullptr;
    try {
        return app.get_subcommand(argv[1]);
    } catch (const CLI::OptionNotFound &) {
        return nullptr;
    }
}

// CLI11's message for `error` in `command`'s words: the bad argument named plainly.
std::string usage_error_text(const CLI::ParseError &error, const CLI::App &command)
{
    // A missing FILE is reported before an unknown option: the option is the real mistake.
    for (const std::string &extra : command.remaining()) {
        if (extra.size() > 1 && extra[0] == '-')
            return "unknown option '" + extra + "'";
    }
    for (const std::string &extra : command.remaining())
        return "unexpected argument '" + extra + "'";
    std::string text = error.what();
    std::size_t colon = text.find(": ");
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&error) != nullptr && colon != std::string::npos &&
        text.find(" required ") != std::string::npos)
        return "option " + text.substr(0, colon) + " needs a value";
    return text;
}

int run(int argc, char **argv)
{
    CLI::App app{"qmg: see, check, unpack, batch-pack and import PC Paint pictures (.PIC) and packed pictures (.QMG); studio opens the picture studio page",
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
    qmg::add_studio_command(app, status);

    if (argc < 2) {
        // No subcommand: what there is to choose from.
        std::cerr << app.help();
        return qmg::EXIT_USAGE;
    }
    CLI::App *command = named_subcommand(app, argc, argv);
    try {
        if (command == nullptr && argv[1][0] != '-')
            throw CLI::ExtrasError("unknown subcommand '" + std::string(argv[1]) + "'", CLI::ExitCodes::ExtrasError);
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // CLI11's own codes are not the ones scripts expect of a bad argument.
        std::string name = command != nullptr ? "qmg " + command->get_name() : "qmg";
        std::cerr << name << ": " << usage_error_text(e, command != nullptr ? *command : app) << "\nRun '" << name
                  << " --help' for more information.\n";
        return qmg::EXIT_USAGE;
    }
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        install_ending_handler(number);
    qmg::check_standard_output();
    return qmg::finish_standard_output(run(argc, argv));
}
