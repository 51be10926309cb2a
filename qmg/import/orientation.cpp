// EXIF orientation: found in a JPEG's APP1 marker and applied to the decoded pixels.
#include <cstring>

#include "qmg/import/image.h"

namespace qmg {

namespace {

// Finds the orientation value in EXIF bytes and rearranges an image's pixels to match it. The
// search walks the first directory of the TIFF data, with offsets counted from the TIFF header,
// and gives 1 for whatever it cannot use. Applying 1 leaves the image as it is, so the result can
// be passed on without a check.
constexpr uint16_t ORIENTATION_TAG = 0x0112;
constexpr uint16_t TIFF_SHORT = 3;
constexpr std::size_t EXIF_PREFIX = 6;  // "Exif" and two zero bytes, then a TIFF header

struct TiffReader {
    const uint8_t *data;
    std::size_t size;
    bool big_endian;
    // Compares by subtraction because offset + count could wrap round. u16 and u32 check nothing
    // themselves, so the range is tested here first.
    bool has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    uint16_t u16(std::size_t at) const
    {
        return big_endian ? uint16_t(data[at] << 8 | data[at + 1]) : uint16_t(data[at + 1] << 8 | data[at]);
    }
    uint32_t u32(std::size_t at) const
    {
        return big_endian ? uint32_t(u16(at)) << 16 | u16(at + 2) : uint32_t(u16(at + 2)) << 16 | u16(at);
    }
};

}  // namespace

int exif_orientation(const uint8_t *data, std::size_t size)
{
    // The 8 bytes beyond the prefix are the TIFF header, which makes the fixed reads at 2 and 4
    // below stay in range.
    if (size < EXIF_PREFIX + 8 || std::memcmp(data, "Exif\0\0", EXIF_PREFIX) != 0) return 1;
    TiffReader tiff{data + EXIF_PREFIX, size - EXIF_PREFIX, data[EXIF_PREFIX] == 'M'};
    if (tiff.u16(2) != 42) return 1;
    std::size_t ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2)) return 1;
    int entries = tiff.u16(ifd);
    for (int i = 0; i < entries; ++i) {
        std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (!tiff.has(entry, 12)) return 1;
        if (tiff.u16(entry) == ORIENTATION_TAG && tiff.u16(entry + 2) == TIFF_SHORT) {
            // A SHORT fills the first two bytes of the entry's four-byte value field, in either
            // byte order.
            int value = tiff.u16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

void apply_orientation(Image &image, int orientation)
{
    if (orientation < 2 || orientation > 8) return;
    const int w = image.width, h = image.height;
    const bool swap = orientation >= 5;
    const int out_w = swap ? h : w, out_h = swap ? w : h;
    std::vector<uint8_t> out(image.rgba.size());
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) {
            // Works backwards: for each output pixel, finds the source pixel that lands there.
            // With orientation 6 and a 3x2 image the output is 2x3, and its (0, 0) takes sx = 0,
            // sy = 1, the bottom left pixel.
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out[(std::size_t(y) * out_w + x) * 4], &image.rgba[(std::size_t(sy) * w + sx) * 4], 4);
        }
    image.rgba.swap(out);
    image.width = out_w;
    image.height = out_h;
}

}  // namespace qmg
