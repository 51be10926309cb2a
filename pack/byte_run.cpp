// Byte-run code: packs a block of bytes into repeat and literal units, and decodes them.
#include "pack/byte_run.h"

#include "platform/files.h"

// The source is scanned a machine word at a time: 32 bits on DOS, 64 on
// Linux (unsigned long is as wide as a register on both). Words are loaded
// only where all their bytes lie inside the source; the rest goes byte by byte.
typedef unsigned long ScanWord;
enum : int16_t { SCAN_WORD_BYTES = sizeof(ScanWord) };
static const ScanWord EVERY_BYTE_ONE = ~ScanWord(0) / 0xFF;
static const ScanWord EVERY_BYTE_HIGH = EVERY_BYTE_ONE << 7;

static inline ScanWord load_word(const uint8_t *p)
{
    ScanWord word;
    // __builtin_: the DOS build is freestanding, where a plain memcpy would be a call.
    __builtin_memcpy(&word, p, sizeof word);
    return word;
}

// Both targets are little-endian: the lowest set bit lies in the word's first byte.
static inline int16_t byte_of_lowest_bit(ScanWord word)
{
    return static_cast<int16_t>(__builtin_ctzl(word) / 8);
}

// A word whose set bits mark the bytes of `word` that are zero; the lowest
// mark is always right, marks above a zero byte may be false.
static inline ScanWord zero_bytes(ScanWord word)
{
    return (word - EVERY_BYTE_ONE) & ~word & EVERY_BYTE_HIGH;
}

// The most bytes a unit that begins at i can stand for.
static inline int16_t unit_limit(int16_t i, int16_t count)
{
    int16_t left = static_cast<int16_t>(count - i);
    return left < RUN_UNIT_MAX ? left : static_cast<int16_t>(RUN_UNIT_MAX);
}

// Equal bytes from index i on, the byte at i included, at most RUN_UNIT_MAX.
static int16_t run_length(const uint8_t *source, int16_t i, int16_t count)
{
    const uint8_t *first = source + i;
    const uint8_t *end = first + unit_limit(i, count);
    const ScanWord pattern = first[0] * EVERY_BYTE_ONE;
    const uint8_t *p = first;
    for (; end - p >= SCAN_WORD_BYTES; p += SCAN_WORD_BYTES) {
        ScanWord differ = load_word(p) ^ pattern;
        if (differ)
            return static_cast<int16_t>(p - first + byte_of_lowest_bit(differ));
    }
    while (p < end && *p == first[0])
        ++p;
    return static_cast<int16_t>(p - first);
}

// The literal that begins at i: it stops in front of the first byte behind i
// that begins a pair, after RUN_UNIT_MAX bytes, or at the source's end. The
// source's last byte has nothing behind it inside the block, so it never
// begins a pair.
static int16_t literal_length(const uint8_t *source, int16_t i, int16_t count)
{
    const int16_t limit = unit_limit(i, count);
    // Bytes before index `stop` may begin a pair that ends the literal.
    const int16_t stop = static_cast<int16_t>(i + limit < count - 1 ? i + limit : count - 1);
    // Each word compares the bytes from p on with their right-hand neighbours;
    // it must not take in the source's last byte as one of those bytes.
    // (Kept at i or above, so that the pointer stays inside the source.)
    int16_t last_word = static_cast<int16_t>(count - SCAN_WORD_BYTES < stop ? count - SCAN_WORD_BYTES : stop);
    const uint8_t *words_end = source + (last_word > i ? last_word : i);
    const uint8_t *p = source + i + 1;
    for (; p < words_end; p += SCAN_WORD_BYTES) {
        ScanWord pairs = zero_bytes(load_word(p) ^ load_word(p + 1));
        if (pairs) {
            p += byte_of_lowest_bit(pairs);
            return p - source < stop ? static_cast<int16_t>(p - source - i) : limit;
        }
    }
    for (; p - source < stop; ++p)
        if (p[0] == p[1])
            return static_cast<int16_t>(p - source - i);
    return limit;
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
        int16_t literal = literal_length(source, i, count);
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
