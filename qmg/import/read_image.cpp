// Image files: tells a PNG from a JPEG and checks the size of either.
#include <cstdio>
#include <memory>

#include "qmg/import/image.h"

namespace qmg {

void check_image_size(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        throw ImportError("the image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (width * height > IMAGE_PIXELS_MAX)
        throw ImportError("the image is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                          " (at most 50 million pixels)");
}

Image read_image(const std::string &path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw ImportError("cannot be opened");
    unsigned char magic[8] = {};
    std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());
    static const unsigned char png_magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof magic && std::equal(magic, magic + 8, png_magic)) return read_png(file.get());
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return read_jpeg(file.get());
    if (std::ferror(file.get())) throw ImportError("cannot be read");
    throw ImportError("not a PNG or JPEG image");
}

}  // namespace qmg
