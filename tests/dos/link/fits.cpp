// A program that just fits: .bss and stack up to the segment limit still link.
#include "platform/entry.h"

static volatile uint8_t buffer[56000];

int16_t quimp_main(void)
{
    buffer[0] = 1;
    return buffer[0];
}
