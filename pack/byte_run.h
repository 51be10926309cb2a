// Byte-run code: a block of bytes as repeat units and literal units.
#pragma once

#include <stdint.h>

// A unit's control byte: bit 7 set, a repeat of one byte (c AND 7Fh) times;
// clear, a literal of c bytes that follow.
enum : uint8_t {
    RUN_REPEAT_FLAG = 0x80,
    RUN_COUNT_MASK = 0x7F,
};

// No unit stands for more than this many bytes.
enum : int16_t { RUN_UNIT_MAX = 127 };

// Statuses of unpack_runs.
enum : int16_t {
    RUNS_OK = 0,
    RUNS_TRUNCATED = 1,  // the source ended before the block's last unit did
    RUNS_OVERRUN = 2,    // a unit stands for bytes beyond the block's count
};

// The largest block that pack_runs writes for `count` bytes: count + ceil(count / 3).
constexpr int32_t packed_size_max(int32_t count)
{
    return count + (count + 2) / 3;
}

// Packs `count` bytes from `source` into `destination` and returns the
// position just behind the last byte written (destination itself for a count
// of 0 or less). The caller gives room for packed_size_max(count) bytes; no
// unit spans two calls, and nothing behind the block is touched.
uint8_t *pack_runs(const uint8_t *source, uint8_t *destination, int16_t count);

// Decodes one packed block of `count` bytes from the `source_size` bytes at
// `source` into `destination`, which has room for exactly `count` bytes.
// `consumed` gets the number of source bytes the block took, so the next
// block begins at source + consumed. Writes nothing beyond the destination:
// a block that runs out of source gives RUNS_TRUNCATED, one whose last unit
// goes past `count` gives RUNS_OVERRUN; `consumed` then tells where the
// failing unit begins.
int16_t unpack_runs(const uint8_t *source, int16_t source_size, uint8_t *destination,
                    int16_t count, int16_t *consumed);
