// Files of the Linux program: names from code page 437 to UTF-8, the picture read, the packed file put in place.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/host/before_blocking.h"
#include "platform/host/cp437.h"
#include "platform/host/end_lines.h"
#include "platform/host/files/safe_replace.h"

namespace {

// The Linux file name of a name the system holds.
std::string host_name(const char *name) { return host::cp437_to_utf8(name); }

// The name each open file was opened by, for the line that tells a failure.
std::map<int16_t, std::string> open_names;

// Why `path` is no file to read (`replacing`: to replace) when no call failed to say why.
std::string kind_reason(const std::string &path, bool replacing) {
    struct stat st {};
    // A link is read through, but never replaced through.
    if ((replacing ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) != 0)
        return replacing ? "it cannot be replaced" : "it cannot be read";
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (S_ISREG(st.st_mode)) return replacing ? "it is read-only" : "it was replaced while being opened";
    return replacing ? "not a regular file" : "not a regular file or a pipe";
}

int16_t cannot_open(const std::string &path, int error) {
    host::note_failure("cannot open", path, error != 0 ? std::strerror(error) : kind_reason(path, false));
    return FILE_CANNOT_OPEN;
}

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
        if (fd < 0) return cannot_open(path, errno);
        struct stat st {};
        readable = fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino;
    } else {
        // O_NONBLOCK: a device must not hold the open before it is known to be one.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return cannot_open(path, errno);
        struct stat st {};
        // A FIFO here was put in place since: refused rather than read as empty.
        readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    int flags = readable && fd <= INT16_MAX ? fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // A file of the wrong kind failed no call: its kind is the reason.
        int error = !readable ? 0 : fd > INT16_MAX ? EMFILE : errno;
        close(fd);
        return cannot_open(path, error);
    }
    *file = int16_t(fd);
    open_names[*file] = path;
    return FILE_OK;
}

uint16_t file_read(int16_t file, void *buffer, uint16_t count) {
    // A pipe delivers what its writer has written so far: read until the end.
    host::before_blocking();
    char *next = static_cast<char *>(buffer);
    uint16_t got = 0;
    int error = 0;
    while (got < count) {
        ssize_t n = read(file, next + got, std::size_t(count - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        got = uint16_t(got + n);
    }
    if (got < count) {
        host::note_failure("cannot read", open_names[file],
                           error != 0 ? std::strerror(error)
                                      : "it ends after " + std::to_string(got) + " bytes, " + std::to_string(count) +
                                            " needed");
    }
    return got;
}

void file_close(int16_t file) {
    open_names.erase(file);
    close(file);
}

int16_t file_replace(const char *name, const void *bytes, uint16_t length) {
    host::before_blocking();
    std::string path = host_name(name);
    // Zero first: where the replacement fails without a call that failed, the reason is ours to find.
    errno = 0;
    int folder_error = 0;
    host::ReplaceResult result = host::replace_file(path.c_str(), bytes, length, &folder_error);
    int error = errno;
    switch (result) {
    case host::ReplaceResult::replaced:
        return FILE_OK;
    case host::ReplaceResult::folder_not_flushed:
        // The file is written and in place: the screen says so as after any
        // written file, and the line after it says what is not known.
        host::note_warning(host::quoted_name(path) + " is written, but its folder could not be flushed to disk: " +
                           std::strerror(folder_error));
        return FILE_OK;
    case host::ReplaceResult::cannot_create:
        host::note_failure("cannot create", path, error != 0 ? std::strerror(error) : kind_reason(path, true));
        return FILE_CANNOT_OPEN;
    case host::ReplaceResult::write_failed:
        break;
    }
    host::note_failure("cannot write", path, error != 0 ? std::strerror(error) : "not every byte reached the disk");
    return FILE_WRITE_FAILED;
}
