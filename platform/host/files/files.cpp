// Files of the Linux program: names from code page 437 to UTF-8, the picture read, the packed file put in place.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/host/before_blocking.h"
#include "platform/host/cp437.h"
#include "platform/host/files/safe_replace.h"

namespace {

// The Linux file name of a name the system holds.
std::string host_name(const char *name) { return host::cp437_to_utf8(name); }

}  // namespace

int16_t file_open_read(const char *name, int16_t *file) {
    host::before_blocking();
    std::string path = host_name(name);
    int fd;
    bool readable;
    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
        // A FIFO is read as cat reads it: the open waits for its writer.
        // Nothing of ours holds it open before: a writer let in by an earlier
        // open could write everything and be gone before a second one waits.
        // Ctrl+C ends the wait.
        do fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return FILE_CANNOT_OPEN;
        struct stat st {};
        readable = fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino;
    } else {
        // O_NONBLOCK: a device must not hold the open before it is known to be one.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return FILE_CANNOT_OPEN;
        struct stat st {};
        // A FIFO here was put in place since: refused rather than read as empty.
        readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    int flags = readable && fd <= INT16_MAX ? fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return FILE_CANNOT_OPEN;
    }
    *file = int16_t(fd);
    return FILE_OK;
}

uint16_t file_read(int16_t file, void *buffer, uint16_t count) {
    // A pipe delivers what its writer has written so far: read until the end.
    host::before_blocking();
    char *next = static_cast<char *>(buffer);
    uint16_t got = 0;
    while (got < count) {
        ssize_t n = read(file, next + got, std::size_t(count - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got = uint16_t(got + n);
    }
    return got;
}

void file_close(int16_t file) { close(file); }

int16_t file_replace(const char *name, const void *bytes, uint16_t length) {
    host::before_blocking();
    switch (host::replace_file(host_name(name).c_str(), bytes, length)) {
    case host::ReplaceResult::replaced:
        return FILE_OK;
    case host::ReplaceResult::cannot_create:
        return FILE_CANNOT_OPEN;
    case host::ReplaceResult::write_failed:
        break;
    }
    return FILE_WRITE_FAILED;
}
