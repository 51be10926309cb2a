// Progress of a long batch on standard error: a bar on a terminal, a summary line otherwise.
#include "qmg/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qmg {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

std::string duration_text(double seconds)
{
    char text[32];
    long whole = static_cast<long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

int terminal_columns(std::FILE *stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

Progress::Progress(std::size_t total, std::string verb, std::FILE *stream)
    : stream_(stream), terminal_(isatty(fileno(stream)) == 1), verb_(std::move(verb)), total_(total),
      start_(std::chrono::steady_clock::now()), drawn_(start_)
{
    std::lock_guard<std::mutex> lock(mutex_);
    draw(true);
}

void Progress::done(const std::string &failure)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    if (!failure.empty()) {
        ++failed_;
        if (bar_shown_)
            std::fputs("\r\x1b[K", stream_);
        std::fprintf(stream_, "%s\n", failure.c_str());
        bar_shown_ = false;
    }
    draw(!failure.empty() || finished_ == total_);
}

void Progress::draw(bool force)
{
    if (!terminal_)
        return;
    auto now = std::chrono::steady_clock::now();
    if (!force && now - drawn_ < REDRAW_INTERVAL)
        return;
    drawn_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double rate = elapsed > 0 ? finished_ / elapsed : 0;
    std::string left = rate > 0 ? duration_text((total_ - finished_) / rate) : "-:--";
    char figures[96];
    std::snprintf(figures, sizeof figures, " %zu/%zu  %.0f/s  %s left", finished_, total_, rate, left.c_str());
    int width = std::clamp(terminal_columns(stream_) - 3 - static_cast<int>(std::strlen(figures)), 0, 50);
    int filled = total_ > 0 ? static_cast<int>(width * finished_ / total_) : width;
    std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "]";
    std::fprintf(stream_, "\r%s%s\x1b[K", bar.c_str(), figures);
    std::fflush(stream_);
    bar_shown_ = true;
}

std::string Progress::summary() const
{
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char text[128];
    std::snprintf(text, sizeof text, "%s %zu of %zu files, %zu failed, in %.1f s", verb_.c_str(),
                  finished_ - failed_, total_, failed_, elapsed);
    return text;
}

void Progress::finish()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar_shown_)
        std::fputs("\r\x1b[K", stream_);
    bar_shown_ = false;
    std::fprintf(stream_, "%s\n", summary().c_str());
    std::fflush(stream_);
}

}  // namespace qmg
