// Any bytes decoded as a packed block: the status, the bytes taken and the
// bytes put out are those of the reader's rule, and nothing outside the two
// buffers is touched. The first two bytes give the count the block stands for.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "pack/byte_run.h"

namespace {

struct Reading {
    int16_t status;
    size_t consumed;
    std::vector<uint8_t> bytes;
};

// The reader's rule, unit by unit, with no care for speed.
Reading read_units(const uint8_t *block, size_t size, int count)
{
    Reading r{RUNS_OK, 0, {}};
    size_t at = 0;
    while (static_cast<int>(r.bytes.size()) < count) {
        r.consumed = at;
        if (at >= size)
            return r.status = RUNS_TRUNCATED, r;
        uint8_t control = block[at];
        int length = control & 0x7F;
        if (static_cast<int>(r.bytes.size()) + length > count)
            return r.status = RUNS_OVERRUN, r;
        if (control & 0x80) {
            if (at + 1 >= size)
                return r.status = RUNS_TRUNCATED, r;
            r.bytes.insert(r.bytes.end(), length, block[at + 1]);
            at += 2;
        } else {
            if (at + 1 + length > size)
                return r.status = RUNS_TRUNCATED, r;
            r.bytes.insert(r.bytes.end(), block + at + 1, block + at + 1 + length);
            at += 1 + length;
        }
    }
    r.consumed = at;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size - 2 > INT16_MAX)
        return 0;
    const int16_t count = static_cast<int16_t>(data[0] | data[1] << 8);
    const size_t block_size = size - 2;
    std::unique_ptr<uint8_t[]> block(new uint8_t[block_size]);
    if (block_size > 0)
        std::memcpy(block.get(), data + 2, block_size);
    const size_t room = count > 0 ? static_cast<size_t>(count) : 0;
    std::unique_ptr<uint8_t[]> out(new uint8_t[room]);

    int16_t consumed = -1;
    int16_t status = unpack_runs(block.get(), static_cast<int16_t>(block_size), out.get(), count, &consumed);
    Reading expected = read_units(block.get(), block_size, count);
    FUZZ_CHECK(status == expected.status);
    FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) == expected.consumed);
    if (status == RUNS_OK)
        FUZZ_CHECK(room == 0 || std::memcmp(out.get(), expected.bytes.data(), room) == 0);
    return 0;
}
