// Many outputs made on a pool of threads and written in batches: a thousand
// files to one flush to disk, each as safely as replace_file writes one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qmg/output_plan.h"

namespace qmg {

// Makes the output of input `i` into `bytes`: empty when it is to be
// written, else why not. Called from any of the pool's threads.
using MakeOutput = std::function<std::string(std::size_t i, std::vector<uint8_t> &bytes)>;


// Makes plan.outputs[i] for each input and writes those not refused, on `jobs`
// threads, with a progress bar on a terminal ("`verb` 9 of 10 files") and each
// failure on standard error as "`command`: INPUT: why". EXIT_OK when all went
// well, else EXIT_FAILED.
int write_batched(const OutputPlan &plan, const std::string &command, const std::string &verb, unsigned jobs,
                  const MakeOutput &make);

}  // namespace qmg
