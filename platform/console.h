// Console lines: line output to standard output, line input from standard input.
#pragma once

#include <stdint.h>

// The longest line that line input holds whole. On Linux no path is longer;
// DOS's own line input stops far below it.
#ifdef QUIMP_TARGET_DOS
enum : int16_t { CONSOLE_LINE_MAX = 255 };
#else
enum : int16_t { CONSOLE_LINE_MAX = 4096 };
#endif

enum : int16_t {
    CONSOLE_LINE_TOO_LONG = -1,
    // The line holds what no file name can: a zero byte, or (on Linux) bytes
    // that are not UTF-8 or a character with no code page 437 form.
    CONSOLE_LINE_INVALID = -2,
};

// Writes the text and a line feed (carriage return and line feed on the screen).
void console_write_line(const char *text);

// Reads one line without its line end into `buffer` (`size` bytes, the zero
// byte included); carriage returns are dropped. Returns the line's length, or
// CONSOLE_LINE_TOO_LONG when the line did not fit: the buffer then holds its
// first size - 1 bytes and the rest of the line has been consumed; or
// CONSOLE_LINE_INVALID: the buffer then holds the line with '?' for each byte
// that cannot be a name's. End of input before any character gives an empty
// line. Names come in code page 437, as the screen shows them.
int16_t console_read_line(char *buffer, int16_t size);
