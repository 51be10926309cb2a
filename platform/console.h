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

enum : int16_t { CONSOLE_LINE_TOO_LONG = -1 };

// Writes the text and a line feed (carriage return and line feed on the screen).
void console_write_line(const char *text);

// Reads one line without its line end into `buffer` (`size` bytes, the zero
// byte included); carriage returns are dropped. Returns the line's length, or
// CONSOLE_LINE_TOO_LONG when the line did not fit: the buffer then holds its
// first size - 1 bytes and the rest of the line has been consumed. End of
// input before any character gives an empty line.
int16_t console_read_line(char *buffer, int16_t size);
