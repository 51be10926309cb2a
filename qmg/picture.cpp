// Reading picture files and packed picture files from disk.
#include "qmg/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qmg {

// Reads a regular file into memory up to a limit, and decodes it as a picture or packed picture
// according to its bytes. load_picture builds on read_file, and both return false with a reason in
// `error`.
bool read_file(const std::string &path, std::size_t limit, FileBytes &file, std::string &error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    file.size = static_cast<uint64_t>(info.st_size);
    // The minimum is taken in 64 bits, before the size is narrowed to std::size_t.
    file.bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(file.size, limit)));
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so it is repeated until the buffer is full
    // or the file ends.
    while (got < file.bytes.size()) {
        ssize_t n = read(fd, file.bytes.data() + got, file.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;  // it shrank under us: what there is counts
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    file.bytes.resize(got);
    // Below the limit the whole file was read, so the count is its size. At the limit the size
    // from fstat stays: 250 bytes read with a limit of 100 give 100 bytes and size 250.
    if (got < limit)
        file.size = got;
    return true;
}

bool load_picture(const std::string &path, Picture &picture, std::string &error)
{
    FileBytes file;
    if (!read_file(path, READ_LIMIT, file, error))
        return false;
    FileKind kind = kind_by_bytes(file);
    if (kind == FileKind::neither) {
        error = NOT_A_PICTURE;
        return false;
    }
    std::optional<Fault> fault =
        kind == FileKind::picture ? decode_picture_file(file, picture) : decode_packed(file, picture);
    if (fault) {
        error = "offset " + std::to_string(fault->offset) + ": " + fault->what;
        return false;
    }
    return true;
}

}  // namespace qmg
