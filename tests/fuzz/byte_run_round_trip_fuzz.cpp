// Any bytes, packed: the units of the plain byte loop, within the size
// bounds, and decoding back to the same bytes with nothing left over.
#include <cstdint>
#include <cstring>
#include <memory>

#include "bench/baseline/byte_loop_pack.h"
#include "fuzz_check.h"
#include "pack/byte_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INT16_MAX)
        return 0;
    const int16_t count = static_cast<int16_t>(size);
    const size_t room = static_cast<size_t>(packed_size_max(count));
    // Blocks of their exact sizes: the sanitizers see any step outside them.
    std::unique_ptr<uint8_t[]> packed(new uint8_t[room]);
    std::unique_ptr<uint8_t[]> expected(new uint8_t[room]);
    std::unique_ptr<uint8_t[]> decoded(new uint8_t[size]);

    uint8_t *end = pack_runs(data, packed.get(), count);
    const size_t length = static_cast<size_t>(end - packed.get());
    FUZZ_CHECK(end >= packed.get() && length <= room);
    FUZZ_CHECK(length >= 2 * ((size + RUN_UNIT_MAX - 1) / RUN_UNIT_MAX));

    uint8_t *expected_end = pack_runs_byte_loop(data, expected.get(), count);
    FUZZ_CHECK(static_cast<size_t>(expected_end - expected.get()) == length);
    FUZZ_CHECK(std::memcmp(packed.get(), expected.get(), length) == 0);

    int16_t consumed = -1;
    FUZZ_CHECK(unpack_runs(packed.get(), static_cast<int16_t>(length), decoded.get(), count, &consumed) ==
               RUNS_OK);
    FUZZ_CHECK(static_cast<size_t>(consumed) == length);
    FUZZ_CHECK(size == 0 || std::memcmp(decoded.get(), data, size) == 0);
    return 0;
}
