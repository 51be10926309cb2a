// A program whose .bss and stack pass the 64 KiB segment: the .COM link must refuse it.
#include "platform/entry.h"

static volatile uint8_t buffer[62000];

int16_t quimp_main(void)
{
    buffer[0] = 1;
    return buffer[0];
}
