// The packed picture's file name, made from the picture's.
#include "pack/output_name.h"

#include "platform/files.h"

static bool is_separator(char c, const char *separators)
{
    for (const char *s = separators; *s != '\0'; ++s)
        if (*s == c)
            return true;
    return false;
}

// A separator discards any dot before it, so a dot in a directory name never counts; of several
// dots in the last part, the last wins.
char *extension_start(char *name, const char *separators)
{
    char *dot = nullptr;
    for (char *p = name; *p != '\0'; ++p) {
        if (*p == '.')
            dot = p;
        else if (is_separator(*p, separators))
            dot = nullptr;
    }
    return dot;
}

// Works in place: name needs room for OUTPUT_EXTENSION, which is longer than nothing when there is
// no extension to cut.
void make_output_name(char *name, const char *separators)
{
    char *dot = extension_start(name, separators);
    if (dot != nullptr)
        *dot = '\0';
    strcat(name, OUTPUT_EXTENSION);
}
