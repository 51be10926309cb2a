// Display probe: where the text screen's memory lies, from DESQview or from the display adapter.
#pragma once

#include <stdint.h>

#include "screen/winlib.h"

enum : uint16_t {
    MONO_SCREEN_SEGMENT = 0xB000,
    COLOUR_SCREEN_SEGMENT = 0xB800,
};

// Sets screen_segment: the buffer of the DESQview window when DESQview is
// present (and check_multitasker is non-zero), else the adapter's text screen.
void probe_display(void);

// The display adapter, ADAPTER_MDA to ADAPTER_VGA, from the video BIOS and,
// in monochrome text mode, from the display status port.
int16_t classify_adapter(void);
