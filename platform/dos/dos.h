// DOS function calls as the C library makes them: INT 21h with the carry flag as the result.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

enum : uint8_t {
    DOS_WRITE_CHARACTER = 0x02,
    DOS_WRITE_STRING = 0x09,
    DOS_BUFFERED_INPUT = 0x0A,
    DOS_CREATE = 0x3C,
    DOS_OPEN = 0x3D,
    DOS_CLOSE = 0x3E,
    DOS_READ = 0x3F,
    DOS_WRITE = 0x40,
    DOS_DELETE = 0x41,
    DOS_SEEK = 0x42,
    DOS_ATTRIBUTES = 0x43,
    DOS_IOCTL = 0x44,
    DOS_RESIZE_BLOCK = 0x4A,
    DOS_EXEC = 0x4B,
    DOS_EXIT = 0x4C,
    DOS_CHILD_STATUS = 0x4D,
    DOS_RENAME = 0x56,
    DOS_CREATE_NEW = 0x5B,
    DOS_COMMIT = 0x68,
};

enum : uint16_t {
    DOS_STDIN = 0,
    DOS_STDOUT = 1,
};

// AL of an open (3Dh) and of the attributes call (43h); CX of a create.
enum : uint8_t {
    DOS_OPEN_READ = 0x00,
    DOS_OPEN_READ_WRITE = 0x02,
    DOS_ATTRIBUTES_GET = 0x00,
};

enum : uint16_t {
    DOS_ATTRIBUTE_NORMAL = 0x0000,
    DOS_ATTRIBUTE_READ_ONLY = 0x0001,
    // The most one DOS read or write moves; larger requests go in pieces.
    DOS_TRANSFER_MAX = 0xFE00,
};

// Calls DOS with AH = function; ES is set to our own segment unless the
// caller names another. True when DOS reports success (carry clear).
bool dos_call(uint8_t function, Regs *regs);

// Reads or writes (`function` DOS_READ or DOS_WRITE) `count` bytes in pieces
// DOS takes; returns how many moved, stopping at the first short or failed one.
uint16_t dos_transfer(uint8_t function, uint16_t handle, const void *buffer, uint16_t count);

// The segment of the program: a .COM has one for code, data and stack.
uint16_t dos_own_segment(void);

// Offset of a near pointer within our segment.
inline uint16_t dos_offset(const void *pointer)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}
