// How long a batch has left, from the pace of its recent progress.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace qmg {

class TimeLeft {
public:
    // Seconds of progress the pace is taken from: long enough to span the
    // bursts in which flushed batches complete, short enough to forget a slow start.
    static constexpr double WINDOW = 2.0;

    // `total` files, started at `start` (seconds on any steady clock).
    TimeLeft(std::size_t total, double start, double window = WINDOW);

    // `finished` files are done at `at` (never earlier than the last call).
    void advance(double at, std::size_t finished);
    // Files a second lately; 0 before any is done.
    double rate() const;
    // Seconds left as seen at `now`, or a negative number while it cannot be told.
    double seconds_left(double now) const;

private:
    std::size_t total_;
    double window_;
    // (time, files done) from the newest at least a window older than the
    // last, on: the pace is measured from the first to the last.
    std::deque<std::pair<double, std::size_t>> samples_;
};

}  // namespace qmg
