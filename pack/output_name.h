// The packed picture's file name, made from the picture's.
#pragma once

#include <stdint.h>

// What the output name ends in; `name` needs room for this many more bytes.
#define OUTPUT_EXTENSION ".QMG"
enum : int16_t { OUTPUT_EXTENSION_LENGTH = sizeof(OUTPUT_EXTENSION) - 1 };

// The index of the dot that begins the extension of the last path component
// of `name`, or -1 when that component has none. Any character of
// `separators` ends a directory part.
int16_t extension_start(const char *name, const char *separators);

// Turns `name` in place into the output name: its last component's extension,
// if any, is cut and OUTPUT_EXTENSION appended.
void make_output_name(char *name, const char *separators);

// The name the file is written under before it is moved into place: the
// output name with its last character replaced by `mark`. Room: as the output name.
void make_temporary_name(const char *output_name, char mark, char *temporary);
