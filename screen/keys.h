// Keyboard keys: one keystroke from the keyboard BIOS as a one-byte key code.
#pragma once

#include <stdint.h>

// Key codes of the extended keys that have no character code.
enum : int16_t {
    KEY_NONE = 0,  // a keystroke with no character code and no entry in the table
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
};

enum : int16_t { EXT_KEY_COUNT = 24 };

// Scan codes of the extended keys, and the code each one yields, entry by
// entry; both end in a zero byte. The scan table holds one entry more
// (Num Lock, 45h), which pairs with the code table's zero byte.
extern const uint8_t ext_scan_codes[EXT_KEY_COUNT + 2];
extern const uint8_t ext_key_codes[EXT_KEY_COUNT + 1];

// Waits for a keystroke and takes it from the BIOS: the character code goes
// to `character`, the scan code to `scan`, each 0 to 255; returns the character code.
int16_t bios_read_key(int16_t *character, int16_t *scan);

// Waits for a keystroke and returns its key code, 0 to 255: the character
// code when there is one, else the extended key's code from the tables, else 0.
int16_t get_key(void);
