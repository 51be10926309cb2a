// Display probe: where the text screen's memory lies, from DESQview or from the display adapter.
#include "screen/display_probe.h"

#include "platform/pc.h"

int16_t check_multitasker = 1;
uint16_t screen_segment = COLOUR_SCREEN_SEGMENT;
int16_t use_bios = 0;

enum : uint8_t {
    EGA_INFO_REQUEST = 0x10,  // in BL; an EGA or later replaces it
    DISPLAY_COMBINATION_READ = 0x00,
    MONO_TEXT_MODE = 7,
    RETRACE_BIT = 0x80,
    HERCULES_ID_BITS = 0x70,
    HERCULES_ID_HGC = 0x00,
    HERCULES_ID_HGC_PLUS = 0x10,
    MULTITASKER_ABSENT = 0xFF,
};

enum : uint16_t { MONO_STATUS_PORT = 0x3BA };

// Further reads of the status port before a monochrome card counts as an MDA.
enum : int16_t { RETRACE_SAMPLES = 0x7FFF };

// Bit 7 of the status port follows the vertical retrace on Hercules cards
// and never changes on the MDA.
static int16_t classify_monochrome(void)
{
    uint8_t first = pc_port_in(MONO_STATUS_PORT) & RETRACE_BIT;
    int16_t reads = 0;
    while (reads < RETRACE_SAMPLES) {
        if ((pc_port_in(MONO_STATUS_PORT) & RETRACE_BIT) != first)
            break;
        ++reads;
    }
    if (reads == RETRACE_SAMPLES)
        return ADAPTER_MDA;
    uint8_t id = pc_port_in(MONO_STATUS_PORT) & HERCULES_ID_BITS;
    if (id == HERCULES_ID_HGC)
        return ADAPTER_HGC;
    if (id == HERCULES_ID_HGC_PLUS)
        return ADAPTER_HGC_PLUS;
    return ADAPTER_INCOLOR;
}

int16_t classify_adapter(void)
{
    Regs regs = {};
    regs.h.ah = VIDEO_GET_MODE;
    pc_interrupt(INT_VIDEO, &regs);
    if (regs.h.al == MONO_TEXT_MODE)
        return classify_monochrome();

    regs = Regs{};
    regs.h.ah = VIDEO_DISPLAY_COMBINATION;
    regs.h.al = DISPLAY_COMBINATION_READ;
    pc_interrupt(INT_VIDEO, &regs);
    if (regs.h.al == VIDEO_DISPLAY_COMBINATION)
        return ADAPTER_VGA;

    regs = Regs{};
    regs.h.ah = VIDEO_EGA_INFO;
    regs.h.bl = EGA_INFO_REQUEST;
    pc_interrupt(INT_VIDEO, &regs);
    return regs.h.bl == EGA_INFO_REQUEST ? ADAPTER_CGA : ADAPTER_EGA;
}

static bool multitasker_present(void)
{
    Regs regs = {};
    regs.x.ax = DOS_MULTITASKER_CHECK;
    regs.x.cx = MULTITASKER_CHECK_CX;
    regs.x.dx = MULTITASKER_CHECK_DX;
    pc_interrupt(INT_DOS, &regs);
    return regs.h.al != MULTITASKER_ABSENT;
}

void probe_display(void)
{
    if (check_multitasker != 0 && multitasker_present()) {
        // ES:DI goes in as the screen the program would use on its own;
        // DESQview answers with its window's buffer in ES.
        Regs regs = {};
        regs.h.ah = VIDEO_MULTITASKER_BUFFER;
        regs.x.es = screen_segment;
        regs.x.di = 0;
        pc_interrupt(INT_VIDEO, &regs);
        screen_segment = regs.x.es;
        return;
    }
    screen_segment = classify_adapter() < ADAPTER_CGA ? MONO_SCREEN_SEGMENT : COLOUR_SCREEN_SEGMENT;
}
