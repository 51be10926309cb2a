// Tests of get_key through the emulated keyboard: character codes and the extended key table.
#include <gtest/gtest.h>

#include "platform/host/emulated_pc/machine.h"
#include "screen/keys.h"

namespace {

struct KeyCase {
    const char *what;
    // A zero low byte means the key has no character, so the lookup turns to the scan code in the
    // high byte.
    uint16_t keystroke;  // scan code high, character code low
    // Signed but 16 bits wide, so character E1h has to arrive as 225; a sign-extended byte would
    // give -31.
    int16_t code;
};

TEST(GetKey, KeystrokesGiveTheirCodes) {
    // The character code has precedence: 4838h has the Up arrow's scan code 48h but gives '8',
    // while 4800h gives 1Eh. A keystroke with no character and no entry in the table gives 0.
    const KeyCase cases[] = {
        {"space bar", 0x3920, 32},
        {"Enter", 0x1C0D, 13},
        {"Escape", 0x011B, 27},
        {"a letter", 0x1E61, 'a'},
        {"a character code above 127 stays positive", 0x00E1, 0xE1},
        {"character FFh", 0x00FF, 255},
        {"a character code wins over a table scan code", 0x4838, '8'},
        {"Up arrow", 0x4800, 0x1E},
        {"Down arrow", 0x5000, 0x1F},
        {"Left arrow", 0x4B00, 0x1D},
        {"Right arrow", 0x4D00, 0x1C},
        {"Home", 0x4700, 0xC8},
        {"End", 0x4F00, 0xC9},
        {"PgUp", 0x4900, 0xCA},
        {"PgDn", 0x5100, 0xCB},
        {"Ctrl+Home", 0x7700, 0xCC},
        {"Ctrl+End", 0x7500, 0xCD},
        {"Ins", 0x5200, 0xCE},
        {"Del", 0x5300, 0xCF},
        {"Ctrl+Right arrow", 0x7400, 0xD0},
        {"Ctrl+Left arrow", 0x7300, 0xD1},
        {"F1", 0x3B00, 0xD2},
        {"F2", 0x3C00, 0xD3},
        {"F3", 0x3D00, 0xD4},
        {"F4", 0x3E00, 0xD5},
        {"F5", 0x3F00, 0xD6},
        {"F6", 0x4000, 0xD7},
        {"F7", 0x4100, 0xD8},
        {"F8", 0x4200, 0xD9},
        {"F9", 0x4300, 0xDA},
        {"F10", 0x4400, 0xDB},
        {"Num Lock pairs with the end of the codes", 0x4500, 0},
        {"Alt+A", 0x1E00, 0},
        {"Shift+F1", 0x5400, 0},
        {"Ctrl+PgUp", 0x8400, 0},
        {"Ctrl+PgDn", 0x7600, 0},
        {"scan code 0 is not the table's end mark", 0x0000, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the queue, so a keystroke left by a failed case can't be taken by the next one.
        host::machine_reset();
        host::push_key(c.keystroke);
        EXPECT_EQ(get_key(), c.code);
        EXPECT_EQ(host::keys_queued(), 0u) << "one keystroke taken";
    }
}

TEST(BiosReadKey, GivesBothCodesWithZeroHighBytes) {
    host::machine_reset();
    // E0h has its top bit set, so sign extension on the way into the 16-bit results would show as
    // FFE0h.
    host::push_key(0x3BE0);
    // Starting at -1 sets all 16 bits, so a high byte left unwritten would make the comparison
    // fail.
    int16_t character = -1;
    int16_t scan = -1;
    EXPECT_EQ(bios_read_key(&character, &scan), 0xE0);
    EXPECT_EQ(character, 0xE0);
    EXPECT_EQ(scan, 0x3B);
}

}  // namespace
