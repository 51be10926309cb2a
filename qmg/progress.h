// Progress of a long batch on standard error: a bar on a terminal, a summary line otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace qmg {

class Progress {
public:
    // `verb` names what is done to each file ("packed"). The bar is drawn only
    // when `stream` is a terminal.
    Progress(std::size_t total, std::string verb, std::FILE *stream = stderr);
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // One file is done; `failure` (empty when it went well) is printed above the bar.
    // Safe to call from any thread.
    void done(const std::string &failure = std::string());
    // Takes the bar away and writes the summary line: "packed 9 of 10 files, 1 failed, in 0.4 s".
    void finish();

    std::size_t failed() const { return failed_; }

private:
    void draw(bool force);
    std::string summary() const;

    std::FILE *stream_;
    bool terminal_;
    std::string verb_;
    std::size_t total_;
    std::size_t finished_ = 0;
    std::size_t failed_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    bool bar_shown_ = false;
    std::mutex mutex_;
};

}  // namespace qmg
