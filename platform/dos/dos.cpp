// DOS function calls: INT 21h with the carry flag turned into a result.
#include "platform/dos/dos.h"

enum : uint16_t { FLAG_CARRY = 0x0001 };

uint16_t dos_own_segment(void)
{
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

bool dos_call(uint8_t function, Regs *regs)
{
    regs->h.ah = function;
    if (regs->x.es == 0)
        regs->x.es = dos_own_segment();
    pc_interrupt(INT_DOS, regs);
    return (regs->x.flags & FLAG_CARRY) == 0;
}
