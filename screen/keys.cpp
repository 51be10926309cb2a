// Keyboard keys: one keystroke from the keyboard BIOS as a one-byte key code.
#include "screen/keys.h"

#include "platform/pc.h"


const uint8_t ext_scan_codes[EXT_KEY_COUNT + 2] = {
    0x48, 0x50, 0x4B, 0x4D,                          // Up, Down, Left, Right
    0x47, 0x4F, 0x49, 0x51,                          // Home, End, PgUp, PgDn
    0x77, 0x75, 0x52, 0x53, 0x74, 0x73,              // Ctrl+Home, Ctrl+End, Ins, Del, Ctrl+Right, Ctrl+Left
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,  // F1 to F8
    0x43, 0x44,                                      // F9, F10
    0x45,                                            // Num Lock: pairs with the zero below
    0x00,
};

const uint8_t ext_key_codes[EXT_KEY_COUNT + 1] = {
    0x1E, 0x1F, 0x1D, 0x1C,
    0xC8, 0xC9, 0xCA, 0xCB,
    0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9,
    0xDA, 0xDB,
    0x00,
};

int16_t bios_read_key(int16_t *character, int16_t *scan)
{
    Regs regs = {};
    regs.h.ah = KEYBOARD_READ;
    pc_interrupt(INT_KEYBOARD, &regs);
    *character = regs.h.al;
    *scan = regs.h.ah;
    return *character;
}

int16_t get_key(void)
{
    int16_t character;
    int16_t scan;
    if (bios_read_key(&character, &scan) != 0)
        return character;
    int16_t i = 0;
    while (ext_scan_codes[i] != 0 && ext_scan_codes[i] != scan)
        ++i;
    if (ext_scan_codes[i] == 0)
        return KEY_NONE;
    return ext_key_codes[i];
}
