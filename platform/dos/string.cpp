// String and memory functions of the DOS C library; the compiler may also call these for its own copies.
#include <string.h>

// Calls made by the compiler must not turn these loops back into themselves.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

extern "C" {

void *memcpy(void *to, const void *from, size_t count)
{
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    while (count-- > 0)
        *d++ = *s++;
    return to;
}

void *memmove(void *to, const void *from, size_t count)
{
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    if (d < s) {
        while (count-- > 0)
            *d++ = *s++;
    } else {
        d += count;
        s += count;
        while (count-- > 0)
            *--d = *--s;
    }
    return to;
}

void *memset(void *to, int value, size_t count)
{
    char *d = static_cast<char *>(to);
    while (count-- > 0)
        *d++ = static_cast<char>(value);
    return to;
}

int memcmp(const void *a, const void *b, size_t count)
{
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

size_t strlen(const char *text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

char *strcpy(char *to, const char *from)
{
    char *d = to;
    while ((*d++ = *from++) != 0) {
    }
    return to;
}

char *strcat(char *to, const char *from)
{
    strcpy(to + strlen(to), from);
    return to;
}

int strcmp(const char *a, const char *b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

}  // extern "C"
