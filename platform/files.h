// File streams and the string functions: the C library's names on both targets.
#pragma once

// System code may use exactly these: fopen ("rb", "r+b", "w+b"), fread,
// fwrite, fclose, remove, rename; memcpy, memset, memmove, strlen, strcpy,
// strcat. On DOS they come from our own small C library over DOS calls.
#include <stdio.h>
#include <string.h>

// The characters that end a directory part of a path: DOS takes the drive
// colon and both slashes, Linux only '/' (a backslash or colon is part of a
// Linux file name).
#ifdef QUIMP_TARGET_DOS
#define PATH_SEPARATORS "\\/:"
#else
#define PATH_SEPARATORS "/"
#endif
