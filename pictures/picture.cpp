// Decoding and checking pictures and packed pictures.
#include "pictures/picture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "pack/byte_run.h"

namespace qmg {

namespace {

// Colours 1, 2 and 3 of the six palettes, as CGA colour numbers.
constexpr int PALETTES[6][3] = {
    {3, 5, 7},     // cyan, magenta, light grey
    {2, 4, 6},     // green, red, brown
    {3, 4, 7},     // cyan, red, light grey
    {11, 13, 15},  // light cyan, light magenta, white
    {10, 12, 14},  // light green, light red, yellow
    {11, 12, 15},  // light cyan, light red, white
};
// The row used for palette bytes above 5, which the decoders pass on as they are: colours 3, 4 and
// 7.
constexpr int FALLBACK_PALETTE = 2;

// The BSAVE header of a picture of CGA memory.
constexpr unsigned CGA_SEGMENT = 0xB800;
// Also the greatest BSAVE length that check_picture_file accepts.
constexpr unsigned CGA_MEMORY_SIZE = 0x4000;
// The least a header may promise: up to the last byte of bank 1.
constexpr unsigned BANKS_END = BANK_DISTANCE + BANK_SIZE;

// Low byte first: 00h, B8h is B800h. Nothing here checks the range, so a caller must first know
// that `offset + 1` is inside `bytes`.
unsigned word_at(const std::vector<uint8_t> &bytes, std::size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8;
}

// Pads with zeros to `digits` and adds the h: 0 with 4 digits is "0000h".
std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}

std::string bank_name(int bank)
{
    return "packed bank " + std::to_string(bank);
}

// Decodes one packed bank from `start`; `next` gets where the following one begins.
std::optional<Fault> decode_bank(const FileBytes &file, std::size_t start, int bank, uint8_t *destination,
                                 std::size_t *next)
{
    // The inner min keeps the unsigned subtraction from wrapping: a start past the end leaves 0
    // bytes.
    std::size_t available = file.bytes.size() - std::min(start, file.bytes.size());
    // A bank never takes more than PACKED_BANK_MAX bytes, so this cap loses nothing.
    int16_t source_size = static_cast<int16_t>(std::min<std::size_t>(available, INT16_MAX));
    int16_t consumed = 0;
    int16_t status = unpack_runs(file.bytes.data() + start, source_size, destination, BANK_SIZE, &consumed);
    // `consumed` counts from `start`, so the sum is a place in the file: the fault's offset, or
    // where the next bank begins. On an overrun it must point at the offending unit, which the
    // message reads from there.
    uint64_t at = start + static_cast<uint64_t>(consumed);
    if (status == RUNS_TRUNCATED)
        return Fault{at, "the file ends inside " + bank_name(bank) + ", before its 8,000 bytes"};
    if (status == RUNS_OVERRUN)
        return Fault{at, bank_name(bank) + ": unit " + hex(file.bytes[at], 2) + " goes past the bank's 8,000 bytes"};
    *next = at;
    return std::nullopt;
}

}  // namespace

// The array is ordered by pixel value: 0 is the background, 1 to 3 the palette's colours. Only the
// background's low four bits count, so palette 0 with background 11h gives 1, 3, 5, 7.
std::array<int, 4> picture_colour_indexes(uint8_t palette, uint8_t background)
{
    const int *set = PALETTES[palette < 6 ? palette : FALLBACK_PALETTE];
    return {background & 0x0F, set[0], set[1], set[2]};
}

std::array<host::Rgb, 4> picture_colours(uint8_t palette, uint8_t background)
{
    std::array<host::Rgb, 4> colours{};
    std::array<int, 4> indexes = picture_colour_indexes(palette, background);
    for (int i = 0; i < 4; ++i)
        colours[i] = host::cga_colour(indexes[i]);
    return colours;
}

// The packed test comes first, so a file that would pass both tests counts as packed.
FileKind kind_by_bytes(const FileBytes &file)
{
    const std::vector<uint8_t> &b = file.bytes;
    if (b.size() >= 2) {
        unsigned length = word_at(b, 0);
        // A packed file cut short or grown keeps its header's length; a PNG's
        // or a text's first word may fall in that range too, but not its notice.
        bool notice_printable = std::all_of(b.begin() + std::min<std::size_t>(b.size(), 4),
                                            b.begin() + std::min<std::size_t>(b.size(), PACKED_HEADER_SIZE),
                                            [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
        // A length that matches the file is enough by itself, whatever the notice holds. Otherwise
        // the notice is judged by the bytes present; a file of 2 to 4 bytes has none of it, and
        // that counts as printable.
        if (length == file.size || (length >= PACKED_FILE_MIN && length <= PACKED_FILE_MAX && notice_printable))
            return FileKind::packed;
    }
    // With only one or two bytes the segment cannot be read, so the mark alone decides.
    if (!b.empty() && b[0] == BSAVE_MARK && (b.size() < 3 || word_at(b, 1) == CGA_SEGMENT))
        return FileKind::picture;
    return FileKind::neither;
}

// Bank 1 has no stored offset: it begins where unpacking bank 0 stopped, so the banks must be
// decoded in this order. After a fault `picture` may be partly filled, and `end` is not written.
// The trailer is left to check_packed.
std::optional<Fault> decode_packed(const FileBytes &file, Picture &picture, std::size_t *end)
{
    if (file.bytes.size() < static_cast<std::size_t>(PACKED_HEADER_SIZE))
        return Fault{file.bytes.size(), "the file ends inside the 30-byte header"};
    picture.palette = file.bytes[2];
    picture.background = file.bytes[3];
    std::size_t bank1 = 0;
    std::size_t behind = 0;
    if (auto fault = decode_bank(file, PACKED_HEADER_SIZE, 0, picture.banks.data(), &bank1))
        return fault;
    if (auto fault = decode_bank(file, bank1, 1, picture.banks.data() + BANK_SIZE, &behind))
        return fault;
    if (end != nullptr)
        *end = behind;
    return std::nullopt;
}

// Returns the first fault found, going through the length word, the notice, the banks and the
// trailer in that order.
std::optional<Fault> check_packed(const FileBytes &file)
{
    if (file.bytes.size() >= 2 && word_at(file.bytes, 0) != file.size)
        return Fault{0, "file_length says " + std::to_string(word_at(file.bytes, 0)) + " bytes, the file has " +
                            std::to_string(file.size)};
    // Stops at the bytes there are; a header cut short is reported by decode_packed below.
    for (std::size_t i = 4; i < std::min<std::size_t>(file.bytes.size(), PACKED_HEADER_SIZE); ++i)
        if (file.bytes[i] < 0x20 || file.bytes[i] > 0x7E)
            return Fault{i, "header_notice has the unprintable byte " + hex(file.bytes[i], 2)};
    Picture picture;
    std::size_t trailer = 0;
    if (auto fault = decode_packed(file, picture, &trailer))
        return fault;
    std::size_t behind = trailer + TRAILER_SIZE;
    // Looks at the bytes present before the length is judged, so a nonzero byte in a short trailer
    // is reported rather than the missing ones.
    for (std::size_t i = trailer; i < std::min(behind, file.bytes.size()); ++i)
        if (file.bytes[i] != 0)
            return Fault{i, "trailer byte " + hex(file.bytes[i], 2) + " is not 0"};
    // With a trailer of 200 bytes from 5000, a file of 5150 bytes is told it has 150, and one of
    // 5203 has 3 bytes behind the trailer, at 5200.
    if (file.size < behind)
        return Fault{file.size, "the trailer has " + std::to_string(file.size - trailer) + " bytes, not 200"};
    if (file.size > behind)
        return Fault{behind, std::to_string(file.size - behind) + " bytes behind the trailer"};
    return std::nullopt;
}

// Checks the length only; the BSAVE header is check_picture_file's work. The banks end up directly
// one after the other in `picture.banks`, without the gap between them in the file.
std::optional<Fault> decode_picture_file(const FileBytes &file, Picture &picture)
{
    if (file.bytes.size() < static_cast<std::size_t>(PICTURE_READ_SIZE))
        return Fault{file.bytes.size(), "the file ends at byte " + std::to_string(file.bytes.size()) +
                                            ": a picture has at least 16,384"};
    std::copy_n(file.bytes.begin() + BANK0_OFFSET, BANK_SIZE, picture.banks.begin());
    std::copy_n(file.bytes.begin() + BANK1_OFFSET, BANK_SIZE, picture.banks.begin() + BANK_SIZE);
    picture.palette = file.bytes[TAIL_BYTES_OFFSET];
    picture.background = file.bytes[TAIL_BYTES_OFFSET + 1];
    return std::nullopt;
}

// Each header field is tested only if the file reaches its last byte: 3 bytes for the segment, 5
// for the offset, 7 for the length. A file too short for a field skips that test and gets its
// fault from decode_picture_file at the end.
std::optional<Fault> check_picture_file(const FileBytes &file)
{
    const std::vector<uint8_t> &b = file.bytes;
    if (b.empty())
        return Fault{0, "the file is empty"};
    if (b[0] != BSAVE_MARK)
        return Fault{0, "byte " + hex(b[0], 2) + " where a BSAVE header begins with FDh"};
    if (b.size() >= 3 && word_at(b, 1) != CGA_SEGMENT)
        return Fault{1, "BSAVE segment " + hex(word_at(b, 1), 4) + ", not CGA memory at B800h"};
    if (b.size() >= 5 && word_at(b, 3) != 0)
        return Fault{3, "BSAVE offset " + hex(word_at(b, 3), 4) + ", not 0000h"};
    // BANKS_END is 2000h + 1F40h = 3F40h; a shorter length would cut off the end of bank 1.
    if (b.size() >= 7 && (word_at(b, 5) < BANKS_END || word_at(b, 5) > CGA_MEMORY_SIZE))
        return Fault{5, "BSAVE length " + hex(word_at(b, 5), 4) + ": both banks take 3F40h to 4000h"};
    Picture picture;
    return decode_picture_file(file, picture);
}

std::vector<uint8_t> picture_file_bytes(const Picture &picture)
{
    // Bytes that no copy below reaches, such as those between the banks, stay 0.
    std::vector<uint8_t> bytes(PICTURE_FILE_SIZE, 0);
    // Words are low byte first: segment B800h, offset 0, length 4000h, all values that
    // check_picture_file accepts.
    const uint8_t header[PICTURE_HEADER_SIZE] = {BSAVE_MARK, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
    std::copy_n(header, PICTURE_HEADER_SIZE, bytes.begin());
    std::copy_n(picture.banks.begin(), BANK_SIZE, bytes.begin() + BANK0_OFFSET);
    std::copy_n(picture.banks.begin() + BANK_SIZE, BANK_SIZE, bytes.begin() + BANK1_OFFSET);
    bytes[TAIL_BYTES_OFFSET] = picture.palette;
    bytes[TAIL_BYTES_OFFSET + 1] = picture.background;
    return bytes;
}

// A known extension wins over the content, so a packed file named .PIC is still taken for a
// picture. Any other name is decided by the bytes.
FileKind file_kind(const std::string &path, const FileBytes &file)
{
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // The dot must come after the last slash: in "a.pic/b" it belongs to the directory, and the
    // bytes decide.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = path.substr(dot);
        // The lambda takes unsigned char because toupper is undefined for negative values, which a
        // plain char may hold.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (extension == ".PIC")
            return FileKind::picture;
        if (extension == ".QMG")
            return FileKind::packed;
    }
    return kind_by_bytes(file);
}

}  // namespace qmg
