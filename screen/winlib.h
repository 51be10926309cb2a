// The window library's settings, records and status codes.
#pragma once

#include <stdint.h>

// ---- Settings --------------------------------------------------------------

// Non-zero: probe_display asks whether a multitasker (DESQview) is present.
extern int16_t check_multitasker;
// Real-mode segment of the text screen; probe_display sets it.
extern uint16_t screen_segment;
// 0: cells are read and written in screen memory; non-zero: through the BIOS.
extern int16_t use_bios;

// ---- Adapter codes ---------------------------------------------------------

enum : int16_t {
    ADAPTER_MDA = 0,
    ADAPTER_HGC = 1,
    ADAPTER_HGC_PLUS = 2,
    ADAPTER_INCOLOR = 3,
    ADAPTER_CGA = 4,
    ADAPTER_EGA = 5,
    ADAPTER_VGA = 6,
};

// ---- Status codes ----------------------------------------------------------

// On the host, POSIX's <unistd.h> defines W_OK as an access-mode macro, which
// would turn the status code below into the number 2. Take it in first and
// drop the macro, so that the order of includes does not matter.
#if !defined(QUIMP_TARGET_DOS) && __has_include(<unistd.h>)
#include <unistd.h>
#undef W_OK
#endif

enum : int16_t {
    W_OK = 0,
    W_NO_MEMORY = 1,
    W_NO_WINDOW = 3,
    W_OUT_OF_RANGE = 4,
    W_BAD_STYLE = 10,
};

// ---- Records ---------------------------------------------------------------

// The saved cells of a screen rectangle: a heap block of 4 + n words, the
// cell words row by row, each row left to right.
struct SavedRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
    uint16_t cells[];
};

// One open window. Coordinates are absolute screen rows and columns.
struct WindowRecord {
    WindowRecord *older;  // next down the stack; null for the bottom window
    WindowRecord *newer;  // next up the stack; null for the top window
    SavedRect *saved;     // the screen beneath the whole window, frame included
    uint16_t serial;
    uint8_t top;
    uint8_t left;
    uint8_t bottom;
    uint8_t right;
    uint8_t style;
    uint8_t fill_attr;
    uint8_t border_attr;
    uint8_t border_width;  // 1 for styles 0 to 4, 0 for style 5
    uint8_t cursor_row;
    uint8_t cursor_col;
    uint8_t text_attr;
    uint16_t reserved1;
    uint8_t reserved2;
    uint8_t reserved3;
    uint8_t scroll_top;
    uint8_t scroll_left;
    uint8_t scroll_bottom;
    uint8_t scroll_right;
};

// ---- The window stack ------------------------------------------------------

extern WindowRecord *top_window;
extern int16_t window_count;
extern uint16_t window_serial;
extern int16_t win_status;
