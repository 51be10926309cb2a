// Lines for standard error that wait until the screen is given back: written
// earlier they would stand inside the last screen, or be drawn over.
//
//   host::note_failure("cannot open", path, std::strerror(errno));
//   host::note_end_line("...");        // written whatever the outcome
//   host::write_end_lines(failed);     // by main, once the terminal is given back
#pragma once

#include <string>
#include <string_view>

namespace host {

// Why the run fails, as the platform met it: the failure and its reason. A
// later note replaces an earlier one; written only when the run fails.
void note_failure(std::string line);
// The failure as "WHAT 'NAME': REASON", NAME as quoted_name shows it.
void note_failure(std::string_view what, std::string_view name, std::string_view reason);
// A line for the end of the run whatever its outcome, after any noted before.
void note_end_line(std::string line);
// A line for the end of a run whose work is done but not all well (a file
// written but not known to be on disk): written whatever the outcome, and
// the run's status is then 1 all the same.
void note_warning(std::string line);
// Whether a warning was noted since the lines were last forgotten.
bool warning_noted();
// Writes each line noted as "quimp: LINE" to standard error, the failure
// (when `failed`) first, and forgets them.
void write_end_lines(bool failed);
// Forgets them unwritten: a new run (machine_reset) starts with none.
void forget_end_lines();

// A Linux name in quotes as it is, but a control character as '?': a name
// can hold any byte, and the line must stay one line that shows as it is.
std::string quoted_name(std::string_view name);

}  // namespace host
