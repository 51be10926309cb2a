// Any byte stream from a terminal: the key decoder takes it without fault,
// and the keystrokes do not depend on how the stream is split into reads.
// The first byte seeds the split; the rest is the stream.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/host/terminal/key_decoder.h"

namespace {

// Feeds the stream in reads of the given lengths (the last read takes what
// is left), then lets the wait for more bytes run out.
std::vector<uint16_t> decode(host::KeyDecoder &decoder, std::string_view stream, uint32_t seed)
{
    std::vector<uint16_t> keys;
    uint16_t key;
    size_t at = 0;
    while (at < stream.size()) {
        // A small generator: reads of 1 to 8 bytes, or everything when seed is 0.
        seed = seed * 1103515245u + 12345u;
        size_t length = seed == 12345u ? stream.size() : 1 + (seed >> 16) % 8;
        std::string_view read = stream.substr(at, length);
        decoder.feed(read);
        at += read.size();
        while (decoder.next(&key))
            keys.push_back(key);
    }
    decoder.timeout();
    while (decoder.next(&key))
        keys.push_back(key);
    // When the wait has run out, nothing is left waiting.
    FUZZ_CHECK(!decoder.waiting());
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view stream(reinterpret_cast<const char *>(data) + 1, size - 1);
    host::KeyDecoder whole_decoder, split_decoder;
    const std::vector<uint16_t> whole = decode(whole_decoder, stream, 0);
    FUZZ_CHECK(decode(split_decoder, stream, 1u + data[0]) == whole);
    return 0;
}
