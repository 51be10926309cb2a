// DOS function calls: INT 21h with the carry flag turned into a result.
#include "platform/dos/dos.h"

// Makes INT 21h calls and moves data in pieces: dos_transfer sets up the registers for each piece,
// and dos_call adds AH and ES and reads success from the carry flag.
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
    // Zero stands for "not set", so callers can start from cleared registers.
    if (regs->x.es == 0)
        regs->x.es = dos_own_segment();
    pc_interrupt(INT_DOS, regs);
    return (regs->x.flags & FLAG_CARRY) == 0;
}

uint16_t dos_transfer(uint8_t function, uint16_t handle, const void *buffer, uint16_t count)
{
    uint16_t done = 0;
    while (done < count) {
        uint16_t left = static_cast<uint16_t>(count - done);
        uint16_t piece = left > DOS_TRANSFER_MAX ? uint16_t{DOS_TRANSFER_MAX} : left;
        Regs regs = {};
        regs.x.bx = handle;
        regs.x.cx = piece;
        regs.x.dx = dos_offset(static_cast<const char *>(buffer) + done);
        if (!dos_call(function, &regs))
            break;
        done = static_cast<uint16_t>(done + regs.x.ax);
        // A short count ends the transfer, as at the end of a file or on a full disk.
        if (regs.x.ax < piece)
            break;
    }
    return done;
}
