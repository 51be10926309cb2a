// What terminfo says of a terminal: its colours and the sequences its keys send.
#include "platform/host/terminal/terminal_caps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/terminal/key_decoder.h"

// term.h defines macros named like ordinary words: it comes last.
#include <curses.h>
#include <term.h>

namespace host {

namespace {
// Terminfo does not know it, but it takes our ANSI sequences: the eight ANSI
// colours are the safe guess.
constexpr int UNKNOWN_TERMINAL_COLOURS = 8;
}  // namespace

ColourDepth terminal_colour_depth(const TerminalCaps &caps) {
    int colours = caps.known ? caps.colours : UNKNOWN_TERMINAL_COLOURS;
    return colour_depth(colours, caps.direct, std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
}

TerminalCaps terminal_caps(const char *term) {
    TerminalCaps caps;
    if (!term || !*term) return caps;
    // setupterm wants a descriptor only to ask the window size; /dev/null
    // keeps it away from the real terminal.
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    int result = setupterm(const_cast<char *>(term), fd, &error);
    if (fd >= 0) close(fd);
    if (result != OK) return caps;

    caps.known = true;
    caps.colours = tigetnum(const_cast<char *>("colors"));
    caps.direct = tigetflag(const_cast<char *>("RGB")) > 0 ||
                  tigetflag(const_cast<char *>("Tc")) > 0 ||
                  tigetnum(const_cast<char *>("RGB")) > 0;
    caps.erase_keeps_colour = tigetflag(const_cast<char *>("bce")) > 0;
    char *cup = tigetstr(const_cast<char *>("cup"));
    caps.addressable = cup && cup != reinterpret_cast<char *>(-1) && *cup;
    char *ech = tigetstr(const_cast<char *>("ech"));
    caps.erases_characters = ech && ech != reinterpret_cast<char *>(-1) && *ech;
    for (int i = 0; i < TERMINFO_KEY_COUNT; ++i) {
        char *value = tigetstr(const_cast<char *>(TERMINFO_KEYS[i].capability));
        if (value && value != reinterpret_cast<char *>(-1) && *value) {
            caps.keys.emplace_back(value, TERMINFO_KEYS[i].keystroke);
        }
    }
    del_curterm(set_curterm(nullptr));
    return caps;
}

}  // namespace host
