// Tests of the byte-run code: packed blocks of known sources, the block rules, and decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/baseline/byte_loop_pack.h"
#include "pack/byte_run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// This and the next four helpers build sources and expected blocks, so long cases can be written
// as short sums.
Bytes repeat(std::size_t n, uint8_t value) { return Bytes(n, value); }

// The left operand is taken by value and extended, so the caller's bytes stay as they were.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes times(std::size_t n, const Bytes &unit) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out = out + unit;
    return out;
}

// Values wrap after 0xFF because of the cast.
Bytes counting(uint8_t first, std::size_t n) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(uint8_t(first + i));
    return out;
}

// Starts with a, so the byte at an odd index is b. That is why a literal cut after 127 bytes is
// followed by one starting with b.
Bytes alternating(std::size_t n, uint8_t a, uint8_t b) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(i % 2 ? b : a);
    return out;
}

// Fills the room behind a buffer; a changed byte there shows a write past the end.
constexpr uint8_t GUARD = 0xE5;
constexpr std::size_t GUARD_SIZE = 16;

// Packs `source` with a byte in front and behind it that would change the
// result if the packer read them, and a guard zone behind the room it may use.
Bytes pack(const Bytes &source, int16_t count) {
    Bytes input;
    // For a source of one 0x07 the input is 07 07 07. A packer that looked one byte too far would
    // see a pair and write a repeat where 01 07 is due.
    input.push_back(source.empty() ? 0 : source.front());
    input = input + source;
    input.push_back(source.empty() ? 0 : source.back());

    // A zero or negative count is given the room of an empty source.
    std::size_t room = std::size_t(packed_size_max(count > 0 ? count : 0));
    Bytes out(room + GUARD_SIZE, GUARD);
    // The packer returns the position behind its last written byte, from which the block's length
    // is taken.
    uint8_t *end = pack_runs(input.data() + 1, out.data(), count);
    EXPECT_GE(end, out.data());
    EXPECT_LE(end, out.data() + room);
    for (std::size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], GUARD) << "written at " << i;
    // Cut only after the guard has been checked, since this drops it.
    out.resize(std::size_t(end - out.data()));
    return out;
}

// The source's size must fit in int16_t; the largest used here is 8000.
Bytes pack(const Bytes &source) { return pack(source, int16_t(source.size())); }

std::string hex(const Bytes &bytes) {
    std::string out;
    char buffer[4];
    // Long blocks are shortened to 64 bytes to keep failure messages readable, so equal text does
    // not prove equal blocks.
    for (std::size_t i = 0; i < bytes.size() && i < 64; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X ", bytes[i]);
        out += buffer;
    }
    if (bytes.size() > 64) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// Decodes a block into exactly `count` bytes with room checked behind them.
struct Decoded {
    int16_t status;
    // How far into the block decoding got in whole units. A unit that fails is not counted.
    int16_t consumed;
    Bytes bytes;
};

// The count must not be negative, as it sizes the buffer.
Decoded unpack(const Bytes &block, int16_t count) {
    Bytes out(std::size_t(count) + GUARD_SIZE, GUARD);
    Decoded d{};
    d.status = unpack_runs(block.data(), int16_t(block.size()), out.data(), count, &d.consumed);
    for (std::size_t i = std::size_t(count); i < out.size(); ++i)
        EXPECT_EQ(out[i], GUARD) << "decoded beyond the count at " << i;
    out.resize(std::size_t(count));
    d.bytes = out;
    return d;
}

struct PackCase {
    const char *what;
    Bytes source;
    Bytes packed;
};

TEST(PackRuns, KnownSourcesGiveTheirBlocks) {
    // A control byte with the top bit set is a repeat: the low seven bits are the length and one
    // byte follows. With the bit clear, that many literal bytes follow. So 0xFF is a repeat of
    // 127, the longest unit, and a run of 300 is 127 + 127 + 46, the last with control 0x80 + 46 =
    // 0xAE.
    const Bytes ff07 = {0xFF, 0x07};
    const PackCase cases[] = {
        {"two equal bytes are a repeat", {0x05, 0x05}, {0x82, 0x05}},
        {"a lone byte is a literal of one", {0x07}, {0x01, 0x07}},
        {"a single byte between two pairs", {0x41, 0x41, 0x42, 0x43, 0x43},
         {0x82, 0x41, 0x01, 0x42, 0x82, 0x43}},
        {"a literal stops in front of a pair", {0x01, 0x02, 0x03, 0x03, 0x04},
         {0x02, 0x01, 0x02, 0x82, 0x03, 0x01, 0x04}},
        {"the last byte ends the literal", {0x01, 0x02, 0x03, 0x04}, {0x04, 0x01, 0x02, 0x03, 0x04}},
        {"a run of 127 is one unit", repeat(127, 0x07), ff07},
        {"a run of 128 leaves a literal of one", repeat(128, 0x07), ff07 + Bytes{0x01, 0x07}},
        {"a run of 129 is two repeats", repeat(129, 0x07), ff07 + Bytes{0x82, 0x07}},
        {"slices of 127", repeat(300, 0x07), ff07 + ff07 + Bytes{0xAE, 0x07}},
        {"a remainder of one starts a literal", repeat(128, 0x07) + Bytes{0x09},
         ff07 + Bytes{0x02, 0x07, 0x09}},
        {"a literal is cut at 127", counting(0x00, 130),
         Bytes{0x7F} + counting(0x00, 127) + Bytes{0x03, 0x7F, 0x80, 0x81}},
        {"two literals", alternating(200, 0x01, 0x02),
         Bytes{0x7F} + alternating(127, 0x01, 0x02) + Bytes{0x49} + alternating(73, 0x02, 0x01)},
        {"the smallest block for 8,000 bytes", repeat(8000, 0x5A),
         times(62, {0xFF, 0x5A}) + Bytes{0xFE, 0x5A}},
        {"a literal, then a long run", Bytes{0x01, 0x02, 0x03} + repeat(7997, 0x00),
         Bytes{0x03, 0x01, 0x02, 0x03} + times(62, {0xFF, 0x00}) + Bytes{0xFB, 0x00}},
        {"the largest block for 8,000 bytes", Bytes{0x11} + times(2666, {0xAA, 0xAA, 0x55}) + Bytes{0xAA},
         Bytes{0x01, 0x11} + times(2665, {0x82, 0xAA, 0x01, 0x55}) + Bytes{0x82, 0xAA, 0x02, 0x55, 0xAA}},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packed = pack(c.source);
        // Compared as text first for a readable message; the next check compares all the bytes,
        // including those the text leaves out.
        EXPECT_EQ(hex(packed), hex(c.packed));
        EXPECT_EQ(packed, c.packed);

        // Decoding back catches a mistake shared by the packer and the expected block.
        Decoded d = unpack(packed, int16_t(c.source.size()));
        EXPECT_EQ(d.status, RUNS_OK);
        EXPECT_EQ(d.consumed, int16_t(packed.size())) << "the block ends with its last unit";
        EXPECT_EQ(d.bytes, c.source);
    }
}

TEST(PackRuns, NothingToPackWritesNothing) {
    // INT16_MIN is included because its negation does not fit in int16_t.
    const int16_t counts[] = {0, -1, -127, INT16_MIN};
    const Bytes source = {0x01, 0x01, 0x02};
    for (int16_t count : counts) {
        SCOPED_TRACE(count);
        Bytes out(GUARD_SIZE, GUARD);
        // The returned position must be the start of the output, so a caller that chains calls
        // stays where it was.
        EXPECT_EQ(pack_runs(source.data(), out.data(), count), out.data());
        EXPECT_EQ(out, Bytes(GUARD_SIZE, GUARD));
    }
}

TEST(PackRuns, NoUnitSpansTwoCalls) {
    // The second source continues the first in memory with the same byte.
    const Bytes source = repeat(6, 0x07);
    Bytes out(16, GUARD);
    uint8_t *middle = pack_runs(source.data(), out.data(), 3);
    // Continues both the source and the output where the first call stopped. A packer that looked
    // back or ahead would make one repeat of six, 86 07, or move the split.
    uint8_t *end = pack_runs(source.data() + 3, middle, 3);
    EXPECT_EQ(middle - out.data(), 2);
    out.resize(std::size_t(end - out.data()));
    EXPECT_EQ(out, (Bytes{0x83, 0x07, 0x83, 0x07}));
}

// The rules every block obeys, checked unit by unit against its source.
void expect_block_rules(const Bytes &source, const Bytes &block) {
    // Position in the source; the one below is the position in the block. Both move on by one unit
    // per turn.
    std::size_t in = 0;
    std::size_t at = 0;
    while (at < block.size()) {
        uint8_t control = block[at];
        // Lengths of zero are banned for both kinds (0x00 and 0x80), and so is a repeat of one
        // (0x81), which has to be a literal.
        ASSERT_NE(control, 0x00) << "at " << at;
        ASSERT_NE(control, 0x80) << "at " << at;
        ASSERT_NE(control, 0x81) << "at " << at;
        std::size_t length = control & 0x7F;
        // Must hold before the checks below index the source with this length.
        ASSERT_LE(in + length, source.size());
        if (control & 0x80) {
            // A repeat of 127 may be followed by the same byte because it was cut at the limit. A
            // shorter one must have ended where the run did. The repeated value itself is checked
            // by the caller's decoding.
            if (length < 127 && in + length < source.size()) {
                ASSERT_NE(source[in + length], source[in]) << "a short repeat is followed by its byte";
            }
            at += 2;
        } else {
            // Two equal neighbours would have had to be a repeat.
            for (std::size_t k = in + 1; k < in + length; ++k)
                ASSERT_NE(source[k], source[k - 1]) << "equal neighbours inside a literal at " << k;
            // This holds even at the length limit: if bytes 126 and 127 form a pair, the literal
            // has to stop at 126 bytes and leave the pair whole.
            if (in + length < source.size()) {
                ASSERT_NE(source[in + length], source[in + length - 1])
                    << "a literal ends in front of its own last byte";
            }
            at += 1 + length;
        }
        in += length;
    }
    // The units together must cover the source exactly.
    EXPECT_EQ(in, source.size());
}

// Random bytes of a kind: how many values they take and how often a byte
// repeats the one before it.
struct DataKind {
    const char *what;
    int alphabet;    // distinct byte values drawn
    // At 0 a byte can still equal the one before it by chance; at 100 the whole source is one
    // value.
    int run_chance;  // percent chance that a byte repeats the one before
};

// The generator is passed by reference, so successive calls go on through one sequence and give
// different data.
Bytes varied_bytes(const DataKind &kind, int16_t count, std::mt19937 &random) {
    Bytes source;
    for (int16_t i = 0; i < count; ++i) {
        bool again = !source.empty() && int(random() % 100) < kind.run_chance;
        // Multiplying by 37 spreads the values out. As 37 is odd, an alphabet of 256 still gives
        // 256 different bytes.
        source.push_back(again ? source.back() : uint8_t(random() % kind.alphabet * 37));
    }
    return source;
}

TEST(PackRuns, VariedDataKeepsTheRulesAndTheBoundsAndDecodes) {
    const DataKind kinds[] = {
        {"noise", 256, 0},       {"two values", 2, 0},        {"short runs", 4, 50},
        {"long runs", 3, 97},    {"pairs and singles", 2, 30}, {"one value", 1, 100},
    };
    // Mostly sizes on and beside multiples of the 127-byte unit limit, where units are cut.
    const int16_t counts[] = {1, 2, 3, 126, 127, 128, 254, 255, 381, 1000, 8000};
    // The fixed seed gives the same data in every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (const DataKind &kind : kinds) {
        for (int16_t count : counts) {
            SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(count) + " bytes");
            const Bytes source = varied_bytes(kind, count, random);
            Bytes block = pack(source);
            // The worst case adds one byte for every three, rounded up: 8000 + 2667 = 10667, the
            // size of the largest block in the table of known sources.
            EXPECT_LE(block.size(), std::size_t(count + (count + 2) / 3));
            // The best case is two bytes for each 127 begun: 8000 bytes need 63 repeats, 126
            // bytes.
            EXPECT_GE(block.size(), std::size_t(2 * ((count + 126) / 127)));
            expect_block_rules(source, block);

            Decoded d = unpack(block, count);
            EXPECT_EQ(d.status, RUNS_OK);
            EXPECT_EQ(d.consumed, int16_t(block.size()));
            EXPECT_EQ(d.bytes, source);
        }
    }
}

// The packer scans whole words; where a run or a pair falls inside or across
// a word, and where the source ends part way into one, the units must be
// those of the plain byte loop. The source sits at every offset of a word and
// ends where its allocation does, so the sanitizers see any read behind it.
TEST(PackRuns, WordScanningGivesTheByteLoopsUnits) {
    const DataKind kinds[] = {
        {"noise", 256, 0}, {"pairs and singles", 3, 30}, {"short runs", 2, 60}, {"long runs", 2, 95},
    };
    std::mt19937 random(7);
    for (const DataKind &kind : kinds) {
        // Covers each length up to 300, so runs and literals cut at 127 and again at 254 meet
        // sources that end anywhere in a word.
        for (int16_t count = 1; count <= 300; ++count) {
            for (std::size_t offset = 0; offset < 8; ++offset) {
                Bytes input = Bytes(offset) + varied_bytes(kind, count, random);
                input.shrink_to_fit();
                const uint8_t *source = input.data() + offset;
                Bytes expected(std::size_t(packed_size_max(count)));
                // Takes its size from the other buffer while that still has its full room; the
                // next line cuts it down.
                Bytes packed(expected.size());
                expected.resize(std::size_t(pack_runs_byte_loop(source, expected.data(), count) - expected.data()));
                packed.resize(std::size_t(pack_runs(source, packed.data(), count) - packed.data()));
                // Compared by hand to stop at the first difference, as one fault would fail in
                // many of the 9600 combinations.
                if (packed != expected) {
                    ADD_FAILURE() << kind.what << ", " << count << " bytes at offset " << offset << "\n  source "
                                  << hex(Bytes(source, source + count)) << "\n  packed " << hex(packed)
                                  << "\n  wanted " << hex(expected);
                    return;
                }
            }
        }
    }
}

struct UnpackCase {
    const char *what;
    Bytes block;
    int16_t count;
    int16_t status;
    int16_t consumed;
};

// A block that stops too early is truncated, and a unit that would pass the count is an overrun.
// In both cases consumed points at the unit that failed: 82 07 82 09 with a count of 3 fails at 2.
TEST(UnpackRuns, BlocksThatDoNotEndAtTheirCountFailCleanly) {
    const UnpackCase cases[] = {
        {"nothing at all", {}, 3, RUNS_TRUNCATED, 0},
        {"a repeat without its byte", {0x83}, 3, RUNS_TRUNCATED, 0},
        {"a literal cut short", {0x03, 0x01, 0x02}, 3, RUNS_TRUNCATED, 0},
        {"the second unit missing", {0x82, 0x07}, 3, RUNS_TRUNCATED, 2},
        {"a repeat longer than the count", {0x85, 0x07}, 3, RUNS_OVERRUN, 0},
        {"a literal longer than the count", {0x04, 1, 2, 3, 4}, 3, RUNS_OVERRUN, 0},
        {"a last unit that goes past", {0x82, 0x07, 0x82, 0x09}, 3, RUNS_OVERRUN, 2},
        {"bytes behind the block are left", {0x83, 0x07, 0xFF, 0xFF}, 3, RUNS_OK, 2},
        {"a count of zero takes nothing", {0x83, 0x07}, 0, RUNS_OK, 0},
    };
    for (const UnpackCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The helper also checks the guard, so a unit that is too long must not spill behind the
        // count before it is refused.
        Decoded d = unpack(c.block, c.count);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.consumed, c.consumed);
    }
}

}  // namespace
