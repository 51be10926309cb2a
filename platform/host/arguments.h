// The Linux program's command line: --help and --version; the packing run itself takes no arguments.
#pragma once

namespace host {

constexpr int USAGE_STATUS = 2;

// Handles argv before the terminal is touched. True when the program ends
// here, with *status: after --help or --version (0), or after an argument
// it does not know (2, with the message on standard error).
bool arguments_end_program(int argc, char **argv, int *status);

}  // namespace host
