// DOS, INT 21h: character output and the multitasker's installation check.
#include "platform/host/emulated_pc/machine_state.h"

namespace host {

namespace {

constexpr uint8_t CHECK_ABSENT = 0xFF;           // DOS refuses the impossible date
constexpr uint8_t CHECK_PRESENT = 0x02;
constexpr uint8_t BELL = 0x07;

}  // namespace

void dos_services(Regs *regs) {
    if (regs->x.ax == DOS_MULTITASKER_CHECK && regs->x.cx == MULTITASKER_CHECK_CX && regs->x.dx == MULTITASKER_CHECK_DX) {
        regs->h.al = machine().config.multitasker ? CHECK_PRESENT : CHECK_ABSENT;
        return;
    }
    switch (regs->h.ah) {
    case DOS_PUT_CHAR:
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
