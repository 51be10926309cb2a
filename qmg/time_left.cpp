// How long a batch has left, from the pace of its recent progress.
#include "qmg/time_left.h"

#include <algorithm>

namespace qmg {

namespace {

// Completions closer than this together are one step (a burst of a flushed batch).
constexpr double SAME_MOMENT = 0.001;

}  // namespace

TimeLeft::TimeLeft(std::size_t total, double start, double window) : total_(total), window_(window)
{
    samples_.emplace_back(start, 0);
}

void TimeLeft::advance(double at, std::size_t finished)
{
    if (samples_.size() > 1 && at - samples_.back().first < SAME_MOMENT)
        samples_.back().second = finished;
    else
        samples_.emplace_back(at, finished);
    while (samples_.size() > 2 && samples_[1].first <= at - window_)
        samples_.pop_front();
}

double TimeLeft::rate() const
{
    const auto &first = samples_.front();
    const auto &last = samples_.back();
    if (last.second <= first.second || last.first <= first.first)
        return 0;
    return static_cast<double>(last.second - first.second) / (last.first - first.first);
}

double TimeLeft::seconds_left(double now) const
{
    const auto &last = samples_.back();
    if (last.second >= total_)
        return 0;
    double pace = rate();
    if (pace <= 0)
        return -1;
    // Counted from the last completion: the time since it is already spent.
    return std::max(0.0, static_cast<double>(total_ - last.second) / pace - (now - last.first));
}

}  // namespace qmg
