// String and memory functions of the DOS C library.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares byte-wise memory and zero-terminated string routines with C linkage, so that calls the
// compiler emits itself also find them; memmove is the one for overlapping ranges.
void *memcpy(void *to, const void *from, size_t count);
void *memmove(void *to, const void *from, size_t count);
void *memset(void *to, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);
size_t strlen(const char *text);
char *strcpy(char *to, const char *from);
char *strcat(char *to, const char *from);
int strcmp(const char *a, const char *b);

#ifdef __cplusplus
}
#endif
