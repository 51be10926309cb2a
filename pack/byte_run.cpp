// Byte-run code: packs a block of bytes into repeat and literal units, and decodes them.
#include "pack/byte_run.h"

#include "platform/files.h"

// Equal bytes from index i on, the byte at i included, at most RUN_UNIT_MAX.
static int16_t run_length(const uint8_t *source, int16_t i, int16_t count)
{
    int16_t length = 1;
    while (length < RUN_UNIT_MAX && i + length < count && source[i + length] == source[i])
        ++length;
    return length;
}

// The byte at k and the one behind it are equal; the source's last byte has
// nothing behind it inside the block, so it never begins a pair.
static bool begins_pair(const uint8_t *source, int16_t k, int16_t count)
{
    return k + 1 < count && source[k] == source[k + 1];
}

uint8_t *pack_runs(const uint8_t *source, uint8_t *destination, int16_t count)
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

int16_t unpack_runs(const uint8_t *source, int16_t source_size, uint8_t *destination,
                    int16_t count, int16_t *consumed)
{
    int16_t in = 0;
    int16_t produced = 0;
    while (produced < count) {
        *consumed = in;
        if (in >= source_size)
            return RUNS_TRUNCATED;
        uint8_t control = source[in];
        int16_t length = control & RUN_COUNT_MASK;
        if (length > count - produced)
            return RUNS_OVERRUN;
        if (control & RUN_REPEAT_FLAG) {
            if (source_size - in < 2)
                return RUNS_TRUNCATED;
            memset(destination + produced, source[in + 1], static_cast<size_t>(length));
            in = static_cast<int16_t>(in + 2);
        } else {
            if (source_size - in - 1 < length)
                return RUNS_TRUNCATED;
            memcpy(destination + produced, source + in + 1, static_cast<size_t>(length));
            in = static_cast<int16_t>(in + 1 + length);
        }
        produced = static_cast<int16_t>(produced + length);
    }
    *consumed = in;
    return RUNS_OK;
}
