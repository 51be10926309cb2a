// Options that several subcommands share, with one text each.
#include "qmg/options.h"

#include "qmg/work_pool.h"

namespace qmg {

// Registers command-line options on a subcommand, bound by reference to the caller's variables,
// which must therefore live until parsing is over.
void add_output_option(CLI::App &command, std::string &output, const std::string &description)
{
    command.add_option("-o,--output", output, description)
        ->check(CLI::Validator([](std::string &name) { return name.empty() ? "an empty name names no file" : ""; },
                               ""));
}

void add_jobs_option(CLI::App &command, unsigned &jobs)
{
    // Stored before parsing, so this value stays when -j is not given.
    jobs = default_jobs(FILE_JOBS_MAX);
    command
        .add_option("-j,--jobs", jobs,
                    "threads to work on (default: the number of cores, at most " + std::to_string(FILE_JOBS_MAX) + ")")
        ->check(CLI::Range(1u, 1024u));
}

}  // namespace qmg
