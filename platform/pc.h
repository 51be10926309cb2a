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

// The services' functions, passed in AH.
enum : uint8_t {
    VIDEO_SET_MODE = 0x00,
    VIDEO_SET_CURSOR = 0x02,
    VIDEO_READ_CURSOR = 0x03,
    VIDEO_SCROLL_UP = 0x06,
    VIDEO_SCROLL_DOWN = 0x07,
    VIDEO_READ_CELL = 0x08,
    VIDEO_WRITE_CELLS = 0x09,
    VIDEO_TELETYPE = 0x0E,
    VIDEO_GET_MODE = 0x0F,
    VIDEO_EGA_INFO = 0x12,
    VIDEO_DISPLAY_COMBINATION = 0x1A,
    VIDEO_MULTITASKER_BUFFER = 0xFE,  // answered by DESQview only
    KEYBOARD_READ = 0x00,
    DOS_PUT_CHAR = 0x02,
};

// DESQview's installation check rides on DOS's "set date": AX, CX and DX.
enum : uint16_t {
    DOS_MULTITASKER_CHECK = 0x2B01,
    MULTITASKER_CHECK_CX = 0x4445,  // "DE"
    MULTITASKER_CHECK_DX = 0x5351,  // "SQ"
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
