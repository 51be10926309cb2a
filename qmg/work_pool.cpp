// Many independent tasks on a few threads.
#include "qmg/work_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace qmg {

// Shares numbered tasks among threads through one atomic counter, so each index is taken once and
// a slow task holds up only its own thread.
unsigned default_jobs(unsigned most)
{
    return std::min(std::max(1u, std::thread::hardware_concurrency()), most);
}

void run_tasks(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &task)
{
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            task(i);
    };
    std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
    if (threads <= 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    // Starts at 1 because the calling thread works too: 4 jobs make 3 new threads.
    for (std::size_t i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
}

}  // namespace qmg
