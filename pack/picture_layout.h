// Picture file layouts: the PC Paint picture that is read and the packed picture file that is written.
#pragma once

#include <stdint.h>

#include "pack/byte_run.h"

// ---- The picture file --------------------------------------------------------
//
//   0       7            8,007       8,019 8,021      8,199          16,199  16,384
//   | header| bank 0     | (unshown) | tail |(unshown)| bank 1       | ...    |
//
// Behind a 7-byte header an image of CGA graphics memory: the even scan lines
// (bank 0) and, 8,192 screen bytes further, the odd ones (bank 1).

enum : int16_t {
    PICTURE_HEADER_SIZE = 7,
    PICTURE_READ_SIZE = 16384,  // the program reads exactly this much and requires it
    BANK_SIZE = 8000,           // 100 scan lines of 80 bytes
    BANK_DISTANCE = 8192,       // screen bytes from the start of bank 0 to bank 1
    BANK0_OFFSET = PICTURE_HEADER_SIZE,
    BANK1_OFFSET = PICTURE_HEADER_SIZE + BANK_DISTANCE,
    TAIL_BYTES_OFFSET = PICTURE_HEADER_SIZE + 8012,  // two unshown bytes kept in the header
    TAIL_BYTES_SIZE = 2,
};

// ---- The packed picture file -------------------------------------------------
//
//   0            2           4                30        30+P0      30+P0+P1
//   | file_length| tail_bytes| header_notice  | bank 0  | bank 1   | 200 x 00h |
//
// Nothing records P0 or P1: a reader decodes bank 0 until it has 8,000 bytes
// to find where bank 1 begins.

enum : int16_t {
    HEADER_NOTICE_SIZE = 26,
    PACKED_HEADER_SIZE = 4 + HEADER_NOTICE_SIZE,
    PACKED_BANK_MAX = static_cast<int16_t>(packed_size_max(BANK_SIZE)),
    TRAILER_SIZE = 200,
    PACKED_FILE_MIN = PACKED_HEADER_SIZE + 2 * 2 * ((BANK_SIZE + RUN_UNIT_MAX - 1) / RUN_UNIT_MAX) +
                      TRAILER_SIZE,
    PACKED_FILE_MAX = PACKED_HEADER_SIZE + 2 * PACKED_BANK_MAX + TRAILER_SIZE,
};

// The first 30 bytes of a packed picture file; numbers low byte first.
struct PackedPictureHeader {
    uint8_t file_length[2];  // size of the whole file, trailer included
    uint8_t tail_bytes[TAIL_BYTES_SIZE];
    char header_notice[HEADER_NOTICE_SIZE];  // no terminator
};
static_assert(sizeof(PackedPictureHeader) == PACKED_HEADER_SIZE, "the header has no padding");

// The same 26 printable characters in every packed picture file.
extern const char header_notice[HEADER_NOTICE_SIZE + 1];

// The ownership notice on the banner's title line, behind "QUIMP Ver. 2.0"
// and two blanks. A literal, so the title line can be joined at compile time.
#define OWNERSHIP_NOTICE "Copyright (C) the QUIMP developers"

// Assembles the packed picture file of `picture` (PICTURE_READ_SIZE bytes) in
// `packed` (room for PACKED_FILE_MAX bytes) and returns its length.
uint16_t pack_picture(const uint8_t *picture, uint8_t *packed);

// The file_length field of a packed picture file.
uint16_t packed_file_length(const uint8_t *packed);
