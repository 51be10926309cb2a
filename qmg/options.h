// Options that several subcommands share, with one text each.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace qmg {

// -o, --output into `output`: `description` says what it names; an empty name is refused.
void add_output_option(CLI::App &command, std::string &output, const std::string &description);

// -j, --jobs into `jobs`, for a command that writes a file for each input;
// `jobs` holds the default: the cores, at most FILE_JOBS_MAX.
void add_jobs_option(CLI::App &command, unsigned &jobs);

}  // namespace qmg
