// What terminfo says of a terminal: its colours and the sequences its keys send.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/terminal/colours.h"

namespace host {

struct TerminalCaps {
    bool known = false;  // terminfo has the terminal
    int colours = -1;    // "colors"; -1: none
    bool direct = false; // takes 24-bit colour (RGB or Tc)
    bool erase_keeps_colour = false;  // "bce": erasing fills with the background colour
    bool addressable = false;         // "cup": the cursor can be put anywhere
    bool erases_characters = false;   // "ech": a run of cells blanked in place
    std::vector<std::pair<std::string, uint16_t>> keys;  // sequence, PC keystroke
};

// The terminfo entry of `term` (null or unknown: nothing known).
TerminalCaps terminal_caps(const char *term);

// The colours to draw in on a terminal of these capabilities, as COLORTERM
// and NO_COLOR amend them. One terminfo does not know takes the eight ANSI colours.
ColourDepth terminal_colour_depth(const TerminalCaps &caps);

}  // namespace host
