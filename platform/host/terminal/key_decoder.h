// Terminal key sequences to IBM PC keystrokes (scan code high, character code low).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// Keystrokes as the PC keyboard BIOS (INT 16h AH=00h) reports them.
enum : uint16_t {
    PC_ESCAPE = 0x011B,
    PC_BACKSPACE = 0x0E08,
    PC_TAB = 0x0F09,
    PC_BACK_TAB = 0x0F00,
    PC_ENTER = 0x1C0D,
    PC_CTRL_C = 0x2E03,
    PC_CTRL_Z = 0x2C1A,
    PC_F1 = 0x3B00,
    PC_SHIFT_F1 = 0x5400,
    PC_CTRL_F1 = 0x5E00,
    PC_ALT_F1 = 0x6800,
    PC_HOME = 0x4700,
    PC_UP = 0x4800,
    PC_PAGE_UP = 0x4900,
    PC_LEFT = 0x4B00,
    PC_RIGHT = 0x4D00,
    PC_END = 0x4F00,
    PC_DOWN = 0x5000,
    PC_PAGE_DOWN = 0x5100,
    PC_INSERT = 0x5200,
    PC_DELETE = 0x5300,
    PC_CTRL_LEFT = 0x7300,
    PC_CTRL_RIGHT = 0x7400,
    PC_CTRL_END = 0x7500,
    PC_CTRL_PAGE_DOWN = 0x7600,
    PC_CTRL_HOME = 0x7700,
    PC_CTRL_PAGE_UP = 0x8400,
};

// The keys a terminal describes in terminfo, by capability name.
struct TerminfoKey {
    const char *capability;
    uint16_t keystroke;
};
extern const TerminfoKey TERMINFO_KEYS[];
extern const int TERMINFO_KEY_COUNT;

using TerminalKeys = std::vector<std::pair<std::string, uint16_t>>;

// Feed it what the terminal sends; take keystrokes out. How the bytes are
// split between feeds never changes the keys: a sequence that may still go on
// (a lone ESC, "ESC [") waits for more bytes or for timeout(). Mouse and focus
// reports are dropped whole; text between the bracketed-paste markers comes
// as typed characters.
class KeyDecoder {
public:
    // A sequence of this terminal (from terminfo); it wins over the built-in forms.
    void add(const std::string &sequence, uint16_t keystroke);

    void feed(std::string_view bytes);
    bool next(uint16_t *keystroke);
    // A keystroke waits to be taken.
    bool ready() const { return !keys_.empty(); }
    // Bytes wait that may begin a longer sequence.
    bool waiting() const { return !pending_.empty(); }
    // Nothing more came in time: what waits is meant as it stands (a lone ESC is Escape).
    void timeout();

private:
    void decode(bool final);

    TerminalKeys terminal_keys_;
    bool in_paste_ = false;
    std::string pending_;
    std::deque<uint16_t> keys_;
};

}  // namespace host
