// What terminfo says of a terminal: its colours and the sequences its keys send.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct TerminalCaps {
    bool known = false;  // terminfo has the terminal
    int colours = -1;    // "colors"; -1: none
    bool direct = false; // takes 24-bit colour (RGB or Tc)
    std::vector<std::pair<std::string, uint16_t>> keys;  // sequence, PC keystroke
};

// The terminfo entry of `term` (null or unknown: nothing known).
TerminalCaps terminal_caps(const char *term);

}  // namespace host
