// Files: the picture read once, the packed file put in place whole; and the string functions.
//
// Names are code page 437 bytes, as the system shows them; each target maps
// them to its own file names (Linux: UTF-8; DOS: the bytes as they are).
#pragma once

#include <stdint.h>

// System code may use exactly these string functions: memcpy, memset,
// memmove, strlen, strcpy, strcat. On DOS they come from our own small C library.
#include <string.h>

// The characters that end a directory part of a path: DOS takes the drive
// colon and both slashes, Linux only '/' (a backslash or colon is part of a
// Linux file name).
#ifdef QUIMP_TARGET_DOS
#define PATH_SEPARATORS "\\/:"
#else
#define PATH_SEPARATORS "/"
#endif

enum : int16_t {
    FILE_OK = 0,
    // No such file, a name the system cannot hold, or a file that is not one
    // to read or replace: a directory, a device (a FIFO or a symbolic link as the output).
    FILE_CANNOT_OPEN = 1,
    // Not every byte reached the disk.
    FILE_WRITE_FAILED = 2,
};

// Opens `name` for reading: a regular file (on Linux also a pipe). The handle
// goes to *file.
int16_t file_open_read(const char *name, int16_t *file);

// Reads up to `count` bytes; fewer only at the end of the file or on an error.
// Returns how many came.
uint16_t file_read(int16_t file, void *buffer, uint16_t count);

void file_close(int16_t file);

// Puts `length` bytes under `name`: written into a new temporary file beside
// it (created only if no file of its name exists), checked complete on disk
// and only then moved into place. An older regular file of the name is
// replaced and keeps its permission bits; a read-only one, or anything but a
// regular file, is refused with FILE_CANNOT_OPEN. After either failure no
// file has changed, and no temporary file is left; but on DOS, which cannot
// rename over a file, a rename that fails after the old file went leaves the
// complete new file under its temporary name.
int16_t file_replace(const char *name, const void *bytes, uint16_t length);
