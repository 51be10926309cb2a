// The progress bar's time left, on a made-up clock: what it says at each redraw against what was really left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qmg/qmg_run.h"
#include "qmg/time_left.h"

namespace {

struct Pace {
    const char *name;
    std::vector<double> done_at;  // when each file completes, in order
    double trusted_from;          // from when on the estimate must be near the truth
};

// `count` files, one each `step` seconds from `from` on (the first at from + step).
void add_steady(std::vector<double> &times, int count, double step, double from) {
    for (int i = 1; i <= count; ++i) times.push_back(from + i * step);
}

std::vector<Pace> paces() {
    std::vector<Pace> rows;
    Pace steady{"steady", {}, 0.25};
    add_steady(steady.done_at, 600, 0.01, 0);
    rows.push_back(steady);
    // Flushed batches complete in bursts: a thousand files within a millisecond.
    Pace bursts{"bursts", {}, 0.4};
    for (double at : {0.4, 0.8, 1.2}) add_steady(bursts.done_at, 1000, 1e-6, at);
    rows.push_back(bursts);
    Pace slow_bursts{"bursts seconds apart", {}, 3.0};
    for (double at : {3.0, 6.0, 9.0, 12.0}) add_steady(slow_bursts.done_at, 1000, 1e-6, at);
    rows.push_back(slow_bursts);
    // A slow first file (a cold disk) is forgotten once the window has passed it.
    Pace slow_start{"slow start", {3.0}, 3.0 + 2.25};
    add_steady(slow_start.done_at, 2000, 0.00175, 3.0);
    rows.push_back(slow_start);
    Pace slower{"slower later", {}, 2.0 + 2.0};
    add_steady(slower.done_at, 200, 0.01, 0);
    add_steady(slower.done_at, 200, 0.05, 2.0);
    rows.push_back(slower);
    Pace faster{"faster later", {}, 10.0 + 2.0};
    add_steady(faster.done_at, 200, 0.05, 0);
    add_steady(faster.done_at, 200, 0.01, 10.0);
    rows.push_back(faster);
    return rows;
}

class TimeLeftPace : public testing::TestWithParam<Pace> {};

TEST_P(TimeLeftPace, EachRedrawIsNearTheTimeReallyLeft) {
    const std::vector<double> &done_at = GetParam().done_at;
    const double end = done_at.back();
    qmg::TimeLeft left(done_at.size(), 0.0);
    std::size_t finished = 0;
    for (double now = 0.25; now < end; now += 0.25) {
        for (; finished < done_at.size() && done_at[finished] <= now; ++finished)
            left.advance(done_at[finished], finished + 1);
        double estimate = left.seconds_left(now);
        SCOPED_TRACE(testing::Message() << "at " << now << " s, " << finished << " done");
        if (finished == 0) {
            EXPECT_LT(estimate, 0) << "nothing is known before the first file";
            continue;
        }
        ASSERT_GE(estimate, 0);
        if (now >= GetParam().trusted_from) EXPECT_NEAR(estimate, end - now, 0.1 * (end - now) + 0.05);
    }
    left.advance(end, done_at.size());
    EXPECT_EQ(left.seconds_left(end), 0);
}

INSTANTIATE_TEST_SUITE_P(Paces, TimeLeftPace, testing::ValuesIn(paces()), CaseName());

}  // namespace
