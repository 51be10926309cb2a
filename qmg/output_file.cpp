// Whole output files written so that none is ever left cut short.
#include "qmg/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qmg {

bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = "cannot write: not a regular file";
        return false;
    }
    // Created as any new file is (mode 0666 less the umask), under a name no other thread takes.
    static std::atomic<unsigned> serial{0};
    std::string temporary = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = std::string("cannot create a file beside it: ") + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    int saved = errno;
    bool ok = done == bytes.size() && fsync(fd) == 0;
    if (!ok)
        saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = std::string("cannot write: ") + std::strerror(saved);
    }
    return ok;
}

}  // namespace qmg
