// qmg's standard output, checked.
#include "qmg/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "qmg/exit_status.h"

namespace qmg {

namespace {

// Writes to a file descriptor and remembers why the first write failed; what
// comes after a failure is dropped, as it could not follow what was lost.
class CheckedBuffer : public std::streambuf {
public:
    explicit CheckedBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

    int error() const { return error_; }
    bool written() const { return written_; }

    // Writes out what is held; false when anything was ever lost.
    bool flush_all()
    {
        const char *at = pbase();
        while (error_ == 0 && at < pptr()) {
            ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (n > 0) {
                at += n;
                written_ = true;
            } else if (n < 0 && errno != EINTR) {
                error_ = errno;
            }
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

protected:
    int_type overflow(int_type ch) override
    {
        if (!flush_all())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override { return flush_all() ? 0 : -1; }

private:
    int fd_;
    int error_ = 0;
    bool written_ = false;
    char buffer_[64 * 1024];
};

CheckedBuffer *checked = nullptr;

}  // namespace

void check_standard_output()
{
    // Never destroyed: the C++ library flushes std::cout after every static is gone.
    checked = new CheckedBuffer(STDOUT_FILENO);
    std::cout.rdbuf(checked);
    // On a terminal each report shows as it is made.
    if (isatty(STDOUT_FILENO) == 1)
        std::cout.setf(std::ios::unitbuf);
}

int finish_standard_output(int status)
{
    int error = 0;
    if (checked != nullptr) {
        std::cout.flush();
        checked->flush_all();
        error = checked->error();
    }
    // What went through the C library's stream, if anything did.
    if (error == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        error = errno ? errno : EIO;
    // A standard output closed from the start loses nothing if nothing was written to it.
    if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR && error == 0)
        error = errno;
    if (error == 0)
        return status;
    std::fprintf(stderr, "qmg: cannot write standard output: %s\n", std::strerror(error));
    return status == EXIT_OK ? EXIT_FAILED : status;
}

}  // namespace qmg
