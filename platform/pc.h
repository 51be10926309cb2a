// The PC beneath the system: interrupts with registers, port input, memory at a segment.
#pragma once

#include <stdint.h>

// Registers of an interrupt call. The byte halves alias the words, low byte
// first, as on the 8086: h.al is the low byte of x.ax.
union Regs {
    struct {
        uint16_t ax, bx, cx, dx, si, di, es, flags;
    } x;
    struct {
        uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    } h;
};

enum : uint8_t {
    INT_VIDEO = 0x10,
    INT_KEYBOARD = 0x16,
    INT_DOS = 0x21,
};

// Calls software interrupt `number` (INT_VIDEO, INT_KEYBOARD or INT_DOS) with
// the registers in `regs` and leaves the registers it returns there.
void pc_interrupt(uint8_t number, Regs *regs);

// Reads one byte from an I/O port.
uint8_t pc_port_in(uint16_t port);

// Memory at a real-mode segment and offset.
uint8_t pc_peek(uint16_t segment, uint16_t offset);
uint16_t pc_peek_word(uint16_t segment, uint16_t offset);
void pc_poke(uint16_t segment, uint16_t offset, uint8_t value);
void pc_poke_word(uint16_t segment, uint16_t offset, uint16_t value);
