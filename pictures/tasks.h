// Work side by side: the engine has no threads of its own; the program it is
// built into hands it a way to run tasks (qmg a pool of threads, a page one
// task after another).
#pragma once

#include <cstddef>
#include <functional>

namespace qmg {

// Runs task(0) ... task(count - 1) on up to `jobs` threads and returns when all
// have ended. Tasks are taken in index order; each must catch what it throws
// and keep its own results apart.
using RunTasks = void (*)(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &task);

// One task after another on the calling thread, whatever `jobs` says.
void run_in_turn(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &task);

}  // namespace qmg
