// Options that several subcommands share, with one text each.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace qmg {

// -o, --output into `output`: `description` says what it names; an empty name is refused.
void add_output_option(CLI::App &command, std::string &output, const std::string &description);

// -j, --jobs into `jobs`, which holds the default: the cores, at most `most`.
void add_jobs_option(CLI::App &command, unsigned &jobs, unsigned most);

}  // namespace qmg
