// Window stack: framed windows opened over the screen and closed in reverse order.
#pragma once

#include <stdint.h>

#include "screen/winlib.h"

enum : int16_t {
    BORDER_STYLES = 6,
    BORDER_POSITIONS = 8,
    BORDER_NONE = 5,  // the frameless style
};

// Positions in border_chars; the glyph of position p in style s is entry
// p * BORDER_STYLES + s.
enum : int16_t {
    BORDER_TOP_LEFT = 0,
    BORDER_TOP = 1,
    BORDER_TOP_RIGHT = 2,
    BORDER_BOTTOM_LEFT = 3,
    BORDER_BOTTOM = 4,
    BORDER_BOTTOM_RIGHT = 5,
    BORDER_LEFT = 6,
    BORDER_RIGHT = 7,
};

extern const uint8_t border_chars[BORDER_POSITIONS * BORDER_STYLES];

// Opens a window over the outer rectangle (frame included) and puts the
// cursor at its interior's top-left cell. Returns the window's serial number,
// or 0 with the reason in win_status; a failed open changes nothing.
uint16_t open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                     int16_t border_attr, int16_t fill_attr);

// Closes the top window and gives back the screen beneath it.
int16_t close_window(void);

// Places the top window's cursor, counted from its interior's top-left cell.
int16_t window_gotoxy(int16_t row, int16_t column);

// Stores `status` in win_status and returns it: how every window operation ends.
int16_t window_report(int16_t status);

// Draws a frame of style 0 to 4 with put_cell.
void draw_border(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                 int16_t attribute);
