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

int16_t extension_start(const char *name, const char *separators)
{
    int16_t dot = -1;
    for (int16_t i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '.')
            dot = i;
        else if (is_separator(name[i], separators))
            dot = -1;
    }
    return dot;
}

void make_output_name(char *name, const char *separators)
{
    int16_t dot = extension_start(name, separators);
    if (dot >= 0)
        name[dot] = '\0';
    strcat(name, OUTPUT_EXTENSION);
}

void make_temporary_name(const char *output_name, char mark, char *temporary)
{
    strcpy(temporary, output_name);
    size_t length = strlen(temporary);
    if (length > 0)
        temporary[length - 1] = mark;
}
