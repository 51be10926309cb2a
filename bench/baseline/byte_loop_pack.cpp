// The byte-run packer as a plain byte loop: each run and literal scanned one byte at a time.
#include "bench/baseline/byte_loop_pack.h"

#include <string.h>

#include "pack/byte_run.h"

namespace {

// Equal bytes from index i on, the byte at i included, at most RUN_UNIT_MAX.
int16_t run_length(const uint8_t *source, int16_t i, int16_t count)
{
    int16_t length = 1;
    while (length < RUN_UNIT_MAX && i + length < count && source[i + length] == source[i])
        ++length;
    return length;
}

// The byte at k and the one behind it are equal; the source's last byte has
// nothing behind it inside the block, so it never begins a pair.
bool begins_pair(const uint8_t *source, int16_t k, int16_t count)
{
    return k + 1 < count && source[k] == source[k + 1];
}

}  // namespace

uint8_t *pack_runs_byte_loop(const uint8_t *source, uint8_t *destination, int16_t count)
{
    uint8_t *out = destination;
    int16_t i = 0;
    while (i < count) {
        int16_t run = run_length(source, i, count);
        if (run >= 2) {
            *out++ = static_cast<uint8_t>(RUN_REPEAT_FLAG | run);
            *out++ = source[i];
            i = static_cast<int16_t>(i + run);
            continue;
        }
        int16_t literal = 1;
        while (literal < RUN_UNIT_MAX && i + literal < count && !begins_pair(source, i + literal, count))
            ++literal;
        *out++ = static_cast<uint8_t>(literal);
        memcpy(out, source + i, static_cast<size_t>(literal));
        out += literal;
        i = static_cast<int16_t>(i + literal);
    }
    return out;
}
