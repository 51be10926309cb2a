// File streams of the DOS C library: the few calls the system uses, over DOS handles.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// A stream is a DOS file handle; reads and writes go straight to DOS, unbuffered.
typedef struct DosFile FILE;

enum { EOF = -1 };

// Modes: "rb" (read), "r+b" (read and write), "w+b" (created or cut to length
// 0, read and write). Always binary: no byte is translated either way.
FILE *fopen(const char *name, const char *mode);
size_t fread(void *buffer, size_t size, size_t count, FILE *stream);
size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
int fclose(FILE *stream);
int remove(const char *name);
// Fails when `to` exists: DOS never replaces a file by renaming.
int rename(const char *from, const char *to);

#ifdef __cplusplus
}
#endif
