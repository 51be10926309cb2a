// Many independent tasks on a few threads.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>

#include "pictures/tasks.h"

namespace qmg {

// The threads a pool takes by default: the machine's cores (1 when unknown),
// at most `most`.
unsigned default_jobs(unsigned most = UINT_MAX);

// Creating files in one folder takes the folder's lock: beyond a few threads
// they only wait for each other, and the run gets slower.
constexpr unsigned FILE_JOBS_MAX = 4;

// Runs task(0) ... task(count - 1) on `jobs` threads (at most `count`) and
// returns when all have ended; a RunTasks for the picture engine. Tasks are
// taken in index order; each must catch what it throws and keep its own
// results apart.
void run_tasks(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &task);

}  // namespace qmg
