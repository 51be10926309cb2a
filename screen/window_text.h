// Window text output: a small teletype confined to the top window's interior.
#pragma once

#include <stdint.h>

#include "screen/winlib.h"

enum : int16_t { TAB_WIDTH = 8 };

// Writes one character code into the top window, with bell (7), backspace
// (8), tab (9), line feed (10) and carriage return (13); wraps at the
// interior's right edge and scrolls as soon as the cursor passes its bottom.
int16_t window_putc(int16_t code);

// Writes a text, byte by byte, with window_putc.
int16_t window_puts(const char *text);

// Writes a text indented to stand centred on the window's width; expects the
// cursor at the start of a line and does not end the line.
int16_t window_puts_centered(const char *text);

// Scrolls the top window's interior by `lines` (0: blanks it), up when `up`
// is non-zero; always through the BIOS.
int16_t scroll_window(int16_t lines, int16_t up);

// The next multiple of `width` after `column`.
int16_t next_tab_stop(int16_t column, int16_t width);

// Sends a character to DOS's standard output: the bell goes there.
void beep(int16_t code);
