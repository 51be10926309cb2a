// Progress of a long batch on standard error: a bar on a terminal, a summary line otherwise.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "qmg/time_left.h"

namespace qmg {

class Progress {
public:
    // `verb` names what is done to each file ("packed"). The bar is drawn only
    // when `stream` is a terminal, and redrawn a few times a second.
    Progress(std::size_t total, std::string verb, std::FILE *stream = stderr);
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    ~Progress();

    // One file is done; `failure` (empty when it went well) is printed above the
    // bar, `report` (if any) on standard output. Safe to call from any thread.
    void done(const std::string &failure = std::string(), const std::string &report = std::string());
    // One file is in place but its folder could not be flushed to disk: it is
    // counted as done, not failed, and `warning` is printed as a failure is.
    void done_unflushed(const std::string &warning);
    // Takes the bar away and writes the summary line: "packed 9 of 10 files, 1 failed, in 0.4 s"
    // ("packed 9 of 10 files (2 in a folder not flushed to disk), 1 failed, ..." when so).
    void finish();

    // No file failed and every folder was flushed.
    bool all_well() const { return failed_ == 0 && unflushed_ == 0; }

private:
    using Clock = std::chrono::steady_clock;

    void redraw_on_clock();
    void stop_clock();
    // Counts one more file done and prints `message` above the bar; the lock is held.
    void finish_one(const std::string &message, const std::string &report);
    void take_bar_away();
    void draw();
    double seconds(Clock::time_point at) const;
    std::string summary() const;

    std::FILE *stream_;
    bool terminal_;
    std::string verb_;
    std::size_t total_;
    std::size_t finished_ = 0;
    std::size_t failed_ = 0;
    std::size_t unflushed_ = 0;
    Clock::time_point start_;
    TimeLeft time_left_;
    bool bar_shown_ = false;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable stop_;
    std::thread clock_;
};

}  // namespace qmg
