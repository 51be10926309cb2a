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

// Bytes a scan compares one by one before it goes on a word at a time: most
// units of a picture are short, and for them setting up a word costs more
// than it saves.
enum : int16_t { BY_HAND = 2 };

// The end of the run that begins at p: the first byte behind p that differs
// from it, or limit.
static inline const uint8_t *run_end(const uint8_t *p, const uint8_t *limit)
{
    const uint8_t *q = p + 1;
    for (const uint8_t *by_hand = p + BY_HAND; q < limit && q < by_hand; ++q)
        if (*q != *p)
            return q;
    const ScanWord pattern = *p * EVERY_BYTE_ONE;
    for (; limit - q >= SCAN_WORD_BYTES; q += SCAN_WORD_BYTES) {
        ScanWord differ = load_word(q) ^ pattern;
        if (differ)
            return q + byte_of_lowest_bit(differ);
    }
    while (q < limit && *q == *p)
        ++q;
    return q;
}

// The end of the literal that begins at p: the first byte behind p that
// begins a pair, or limit. The source's last byte (end - 1) has nothing
// behind it inside the block, so it never begins a pair.
static inline const uint8_t *literal_end(const uint8_t *p, const uint8_t *limit, const uint8_t *end)
{
    // Bytes before `stop` may begin a pair.
    const uint8_t *stop = limit < end ? limit : end - 1;
    const uint8_t *k = p + 1;
    for (const uint8_t *by_hand = p + BY_HAND; k < stop && k < by_hand; ++k)
        if (k[0] == k[1])
            return k;
    // Each word compares the bytes from k on with their right-hand neighbours,
    // which must lie inside the source: words start before end - SCAN_WORD_BYTES
    // (a bound kept at p or above, so that it points into the source).
    const uint8_t *words_end = end - stop > SCAN_WORD_BYTES ? stop
                               : end - p > SCAN_WORD_BYTES  ? end - SCAN_WORD_BYTES
                                                            : p;
    for (; k < words_end; k += SCAN_WORD_BYTES) {
        ScanWord pairs = zero_bytes(load_word(k) ^ load_word(k + 1));
        if (pairs) {
            k += byte_of_lowest_bit(pairs);
            return k < stop ? k : limit;
        }
    }
    for (; k < stop; ++k)
        if (k[0] == k[1])
            return k;
    return limit;
}

uint8_t *pack_runs(const uint8_t *source, uint8_t *destination, int16_t count)
{
    uint8_t *out = destination;
    if (count <= 0)
        return out;
    const uint8_t *p = source;
    const uint8_t *const end = source + count;
    while (p < end) {
        // No unit stands for more than RUN_UNIT_MAX bytes.
        const uint8_t *limit = end - p > RUN_UNIT_MAX ? p + RUN_UNIT_MAX : end;
        const uint8_t *q = run_end(p, limit);
        if (q - p >= 2) {
            *out++ = static_cast<uint8_t>(RUN_REPEAT_FLAG | (q - p));
            *out++ = *p;
            p = q;
            continue;
        }
        q = literal_end(p, limit, end);
        *out++ = static_cast<uint8_t>(q - p);
        // A call costs more than copying a few bytes.
        if (q - p <= BY_HAND) {
            while (p < q)
                *out++ = *p++;
        } else {
            memcpy(out, p, static_cast<size_t>(q - p));
            out += q - p;
            p = q;
        }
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
