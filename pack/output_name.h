// The packed picture's file name, made from the picture's.
#pragma once

#include <stdint.h>

// What the output name ends in; `name` needs room for this many more bytes.
#define OUTPUT_EXTENSION ".QMG"
enum : int16_t { OUTPUT_EXTENSION_LENGTH = sizeof(OUTPUT_EXTENSION) - 1 };

// The dot that begins the extension of the last path component of `name`,
// or null when that component has none. Any character of `separators` ends a
// directory part. A pointer, not an index: a name may be longer than an
// int16_t counts.
char *extension_start(char *name, const char *separators);

// Turns `name` in place into the output name: its last component's extension,
// if any, is cut and OUTPUT_EXTENSION appended.
void make_output_name(char *name, const char *separators);
