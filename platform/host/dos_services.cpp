// DOS, INT 21h: character output and the multitasker's installation check.
#include "platform/host/machine_state.h"

namespace host {

namespace {

enum : uint8_t {
    DOS_CHARACTER_OUTPUT = 0x02,
};

constexpr uint16_t DOS_SET_DATE_CHECK = 0x2B01;  // the multitasker's check rides on "set date"
constexpr uint16_t CHECK_CX = 0x4445;            // "DE"
constexpr uint16_t CHECK_DX = 0x5351;            // "SQ"
constexpr uint8_t CHECK_ABSENT = 0xFF;           // DOS refuses the impossible date
constexpr uint8_t CHECK_PRESENT = 0x02;
constexpr uint8_t BELL = 0x07;

}  // namespace

void dos_services(Regs *regs) {
    if (regs->x.ax == DOS_SET_DATE_CHECK && regs->x.cx == CHECK_CX && regs->x.dx == CHECK_DX) {
        regs->h.al = machine().config.multitasker ? CHECK_PRESENT : CHECK_ABSENT;
        return;
    }
    switch (regs->h.ah) {
    case DOS_CHARACTER_OUTPUT:
        if (regs->h.dl == BELL)
            ring_bell();
        else
            console_put_char(regs->h.dl);
        // DOS returns the character written in AL.
        regs->h.al = regs->h.dl;
        break;
    default:
        break;
    }
}

}  // namespace host
