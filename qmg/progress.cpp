// Progress of a long batch on standard error: a bar on a terminal, a summary line otherwise.
#include "qmg/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace qmg {

namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(250);

// Rounds to the nearest second, so 59.6 gives "1:00"; minutes are not carried into hours, so 3600
// gives "60:00".
std::string duration_text(double seconds)
{
    char text[32];
    long whole = static_cast<long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Asked again at each draw, so the bar follows a resized window.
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
      start_(Clock::now()), time_left_(total, 0.0)
{
    if (!terminal_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        draw();
    }
    // Started last, when the members it uses are all constructed; without a terminal there is no
    // thread.
    clock_ = std::thread([this] { redraw_on_clock(); });
}

Progress::~Progress()
{
    // Destroying a std::thread that is still joinable would end the program.
    stop_clock();
}

void Progress::redraw_on_clock()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives up the mutex while it sleeps, so workers can report in between; it returns
    // true, ending the loop, once stopping_ is set.
    while (!stop_.wait_for(lock, REDRAW_INTERVAL, [this] { return stopping_; }))
        draw();
}

// Must be called without mutex_ held, as the clock thread needs it to wake and leave. A second
// call, from the destructor after finish(), finds nothing to join.
void Progress::stop_clock()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (clock_.joinable())
        clock_.join();
}

double Progress::seconds(Clock::time_point at) const
{
    return std::chrono::duration<double>(at - start_).count();
}

void Progress::done(const std::string &failure, const std::string &report)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure.empty())
        ++failed_;
    finish_one(failure, report);
}

void Progress::done_unflushed(const std::string &warning)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++unflushed_;
    finish_one(warning, std::string());
}

void Progress::finish_one(const std::string &message, const std::string &report)
{
    ++finished_;
    // Uses the same scale, seconds since start_, that draw() passes to seconds_left.
    time_left_.advance(seconds(Clock::now()), finished_);
    // The last file shows the bar full; others wait for the clock.
    if (message.empty() && report.empty()) {
        if (finished_ == total_)
            draw();
        return;
    }
    // The bar's line is cleared first, or the message would be written over it.
    take_bar_away();
    if (!message.empty())
        std::fprintf(stream_, "%s\n", message.c_str());
    if (!report.empty()) {
        std::cout << report << "\n";
        // Before the bar comes back on the same terminal.
        if (terminal_)
            std::cout.flush();
    }
    if (terminal_ && !stopping_)
        draw();
}

void Progress::take_bar_away()
{
    if (bar_shown_)
        std::fputs("\r\x1b[K", stream_);
    bar_shown_ = false;
}

void Progress::draw()
{
    if (!terminal_)
        return;
    double now = seconds(Clock::now());
    double rate = time_left_.rate();
    double left = time_left_.seconds_left(now);
    // A negative value stands for no estimate.
    std::string left_text = left >= 0 ? duration_text(left) : "-:--";
    char figures[96];
    std::snprintf(figures, sizeof figures, " %zu/%zu  %.0f/s  %s left", finished_, total_, rate, left_text.c_str());
    // The 3 covers two brackets and a spare column. With 80 columns and 22 characters of figures
    // 55 are left, cut to 50; 5 files of 10 then fill 25.
    int width = std::clamp(terminal_columns(stream_) - 3 - static_cast<int>(std::strlen(figures)), 0, 50);
    int filled = total_ > 0 ? static_cast<int>(width * finished_ / total_) : width;
    std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "]";
    // Erasing to the end of the line removes what a longer earlier bar left behind.
    std::fprintf(stream_, "\r%s%s\x1b[K", bar.c_str(), figures);
    std::fflush(stream_);
    bar_shown_ = true;
}

std::string Progress::summary() const
{
    char unflushed[64] = "";
    if (unflushed_ > 0)
        std::snprintf(unflushed, sizeof unflushed, " (%zu in a folder not flushed to disk)", unflushed_);
    char text[192];
    // Unflushed files count among the done ones; with 6 finished of 10 and 1 failed it says "5 of
    // 10".
    std::snprintf(text, sizeof text, "%s %zu of %zu files%s, %zu failed, in %.1f s", verb_.c_str(),
                  finished_ - failed_, total_, unflushed, failed_, seconds(Clock::now()));
    return text;
}

void Progress::finish()
{
    // Before the lock is taken, since joining with it held would wait forever for a thread that
    // needs it.
    stop_clock();
    std::lock_guard<std::mutex> lock(mutex_);
    take_bar_away();
    // The reports come before the summary, wherever both go.
    std::cout.flush();
    std::fprintf(stream_, "%s\n", summary().c_str());
    std::fflush(stream_);
}

}  // namespace qmg
