// Options that several subcommands share, with one text each.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace qmg {

// -o, --output into `output`: `description` says what it names; an empty name is refused.
void add_output_option(CLI::App &command, std::string &output, const std::string &description);

// -j, --jobs into `jobs` (0 when not given) for a command that writes a file for each input.
void add_jobs_option(CLI::App &command, unsigned &jobs);

}  // namespace qmg
