// qmg's standard output, checked: a report lost on a full disk or a closed
// pipe must not pass for a success.
#pragma once

namespace qmg {

// Makes std::cout write to standard output through a buffer that keeps the
// first write error. Call once, before anything is written.
void check_standard_output();

// Flushes and closes standard output; `status`, or EXIT_FAILED with a message
// on standard error when something written to it was lost.
int finish_standard_output(int status);

}  // namespace qmg
