// Image files: tells a PNG from a JPEG and checks the size of either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "qmg/import/image.h"

namespace qmg {

namespace {

// Only a regular file: opening a FIFO would wait for a writer, and a directory
// or device is no image. O_NONBLOCK keeps the open itself from waiting.
std::FILE *open_image(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw ImportError(std::string("cannot be opened: ") + std::strerror(errno));
    struct stat st {};
    const char *refusal = fstat(fd, &st) != 0 ? "cannot be examined"
                          : S_ISDIR(st.st_mode) ? "is a directory"
                          : !S_ISREG(st.st_mode) ? "not a regular file"
                                                 : nullptr;
    int flags = refusal ? -1 : fcntl(fd, F_GETFL);
    std::FILE *file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        throw ImportError(refusal ? refusal : "cannot be opened");
    }
    return file;
}

}  // namespace

Image read_image(const std::string &path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(open_image(path), std::fclose);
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
