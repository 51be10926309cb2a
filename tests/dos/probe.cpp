// PROBE.COM: prints what the display probe finds on this machine: "adapter N segment XXXX".
#include "platform/console.h"
#include "platform/entry.h"
#include "screen/display_probe.h"
#include "screen/winlib.h"

static char *put_hex(char *to, uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int16_t shift = 12; shift >= 0; shift = static_cast<int16_t>(shift - 4))
        *to++ = digits[(value >> shift) & 0xF];
    return to;
}

int16_t quimp_main(void)
{
    probe_display();
    int16_t code = classify_adapter();
    static char line[] = "adapter N segment XXXX";
    line[8] = static_cast<char>('0' + code);
    put_hex(line + 18, screen_segment);
    console_write_line(line);
    return 0;
}
