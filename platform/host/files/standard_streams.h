// The three standard descriptors made safe before the program opens anything.
#pragma once

namespace host {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
// file the program opens takes their numbers and receives what was meant for
// a stream: closed standard input reads as end of input. (Output to a pipe
// nobody reads any more is the ending signals' matter: SIGPIPE is ignored there.)
void standard_streams_ready();

}  // namespace host
