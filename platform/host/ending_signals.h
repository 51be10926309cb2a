// Signals that end the program: the terminal given back and the temporary file removed first.
#pragma once

namespace host {

// Every signal whose default action ends the process gives the terminal back
// (modes, cursor, colours), removes the temporary file of a replacement under
// way, and then ends the process by that same signal, so
// the caller sees it. SIGPIPE and SIGXFSZ are ignored: the write that meets
// them fails and the run takes its failure path. Call once, first thing.
void install_ending_signals();

}  // namespace host
