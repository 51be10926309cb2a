// Any bytes as a typed name: the output name is the name with its last
// component's extension replaced, written within its room; and the code page
// 437 and UTF-8 forms of any text convert back.
// The first byte picks the separators: DOS's or Linux's.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "pack/output_name.h"
#include "platform/host/cp437.h"

namespace {

void check_names(const std::string &name, const char *separators)
{
    const size_t length = name.size();
    std::string scratch = name;
    const char *dot = extension_start(&scratch[0], separators);
    // The extension's dot is the last dot, with no separator behind it.
    size_t cut = length;
    for (size_t k = length; k-- > 0;) {
        if (std::strchr(separators, name[k]) != nullptr)
            break;
        if (name[k] == '.') {
            cut = k;
            break;
        }
    }
    FUZZ_CHECK(cut == length ? dot == nullptr : dot == scratch.c_str() + cut);

    // Exactly the room the header promises; the sanitizers see a byte more.
    const size_t room = length + OUTPUT_EXTENSION_LENGTH + 1;
    std::unique_ptr<char[]> output(new char[room]);
    std::memcpy(output.get(), name.c_str(), length + 1);
    make_output_name(output.get(), separators);
    const std::string expected = name.substr(0, cut) + OUTPUT_EXTENSION;
    FUZZ_CHECK(output.get() == expected);

}

void check_code_page(const std::string &bytes)
{
    // Every byte shows as a glyph and comes back; 00h shows blank, as 20h does.
    std::string back;
    FUZZ_CHECK(host::cp437_from_utf8(host::cp437_to_utf8(bytes), &back));
    std::string expected = bytes;
    for (char &c : expected)
        if (c == '\0')
            c = ' ';
    FUZZ_CHECK(back == expected);

    // Text taken whole from UTF-8 turns back into the very same UTF-8.
    std::string text;
    if (host::cp437_from_utf8(bytes, &text))
        FUZZ_CHECK(host::cp437_to_utf8(text) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *separators = data[0] & 1 ? "\\/:" : "/";
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    check_code_page(bytes);
    // A name held by the system ends at its first zero byte.
    check_names(std::string(bytes.c_str()), separators);
    return 0;
}
