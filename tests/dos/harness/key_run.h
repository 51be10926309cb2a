// What a KEYFEED run (on DOS) or an emulated run (on the host PC) leaves: the screen copies and the result lines.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dostest {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

struct ScreenCopy {
    char kind = 0;  // 'W' at a key wait, 'E' at the end
    int mode = 0;
    int row = 0;
    int column = 0;
    std::array<uint16_t, SCREEN_ROWS * SCREEN_COLUMNS> cells{};

    uint16_t cell(int r, int c) const { return cells[r * SCREEN_COLUMNS + c]; }
    std::string row_text(int r) const;
    bool operator==(const ScreenCopy &other) const;
};
// The screen as text (controls and bytes from 7Fh up as '.'), with the
// attributes of each row and the cursor.
std::ostream &operator<<(std::ostream &out, const ScreenCopy &copy);

struct KeyRun {
    bool present = false;  // RESULT.TXT was written
    int exit_status = -1;
    int waits = -1;
    int keys_left = -1;
    int ran_out = -1;
    std::vector<ScreenCopy> copies;
};

KeyRun read_key_run(const std::string &directory);
// The copies one behind the other in `bytes`, as in SCREENS.BIN.
std::vector<ScreenCopy> screen_copies(const std::string &bytes);

// The cells that differ, as "row,column: a / b" lines, at most `limit` of them.
std::string cell_differences(const ScreenCopy &a, const ScreenCopy &b, std::size_t limit = 12);

// KEYS.TXT for a run: the keystrokes of a typed line and its Enter, "--",
// then the keys handed over at the program's own key waits.
std::string keys_text(const std::string &typed, const std::vector<uint16_t> &wait_keys);

// The keystroke of one typed character, as the keyboard BIOS gives it.
uint16_t keystroke_of(char c);

enum : uint16_t {
    KEY_ENTER = 0x1C0D,
    KEY_ESCAPE = 0x011B,
    KEY_SPACE = 0x3920,
    KEY_BACKSPACE = 0x0E08,
    KEY_F1 = 0x3B00,
};

}  // namespace dostest
