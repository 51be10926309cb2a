// The emulated text screen on a terminal without cursor addressing: its text as plain lines.
#pragma once

#include <string>
#include <vector>

#include "platform/host/terminal/terminal_render.h"

namespace host {

// Turns frames into lines of text with no escape sequence at all, each ended
// by carriage return and line feed (raw output does not add the return). Rows
// are printed as they fill; the last one stays open (no line end), so a line
// being typed grows in place, and carriage return writes it again when it
// shrinks. When a row above the last changes (the screen cleared, a window
// opened) the whole screen is printed again below a blank line.
class PlainScreen {
public:
    std::string render(const Frame &frame);
    // The terminal's contents are unknown: print it all again next time.
    void invalidate() { known_ = false; }
    // What ends the open line when the program ends.
    std::string finish() const;

private:
    std::vector<std::string> printed_;
    bool known_ = true;
};

}  // namespace host
