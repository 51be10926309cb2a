// Many outputs made on a pool of threads and written in batches: a thousand
// files to one flush to disk, each as safely as replace_file writes one.
#include "qmg/batch_writer.h"

#include <algorithm>
#include <future>
#include <memory>
#include <new>

#include "platform/host/files/safe_replace.h"
#include "qmg/exit_status.h"
#include "qmg/output_file.h"
#include "qmg/progress.h"
#include "qmg/work_pool.h"

namespace qmg {

namespace {

// Files written between two flushes to disk: one flush for many files, few
// enough pending temporary files at any time (two batches' worth).
constexpr std::size_t BATCH_FILES = 1000;

struct Batch {
    std::size_t start = 0, count = 0;
    host::ReplaceBatch files;
    std::vector<std::size_t> index;  // in `files`, SIZE_MAX for an input that failed before
};

struct Committed {
    std::vector<host::ReplaceResult> results;
    std::vector<int> folder_errors;  // for a result of folder_not_flushed
};

}  // namespace

int write_batched(const OutputPlan &plan, const std::string &command, const std::string &verb, unsigned jobs,
                  const MakeOutput &make)
{
    const std::vector<std::string> &inputs = plan.inputs, &outputs = plan.outputs;
    std::vector<std::string> failures = plan.refused;
    Progress progress(inputs.size(), verb);
    auto report = [&](Batch &batch, const Committed &committed) {
        for (std::size_t k = 0; k < batch.count; ++k) {
            std::size_t i = batch.start + k;
            std::size_t at = batch.index[k];
            if (at != SIZE_MAX && committed.results[at] != host::ReplaceResult::replaced)
                failures[i] = outputs[i] + ": " +
                              replace_failure(committed.results[at], outputs[i], committed.folder_errors[at]);
            std::string message = failures[i].empty() ? failures[i] : command + ": " + inputs[i] + ": " + failures[i];
            if (at != SIZE_MAX && committed.results[at] == host::ReplaceResult::folder_not_flushed)
                progress.done_unflushed(message);
            else
                progress.done(message);
        }
    };
    // While one batch is flushed and moved into place, the next is made.
    std::unique_ptr<Batch> committing;
    std::future<Committed> committed;
    for (std::size_t start = 0; start < inputs.size(); start += BATCH_FILES) {
        auto batch = std::make_unique<Batch>();
        batch->start = start;
        batch->count = std::min(BATCH_FILES, inputs.size() - start);
        batch->index.assign(batch->count, SIZE_MAX);
        run_tasks(batch->count, jobs, [&](std::size_t k) {
            std::size_t i = start + k;
            // What is wrong with the input itself is told first, then why its output may not be written.
            std::vector<uint8_t> bytes;
            std::string failure;
            try {
                failure = make(i, bytes);
            } catch (const std::bad_alloc &) {
                failure = "not enough memory";
            }
            if (!failure.empty())
                failures[i] = failure;
            if (failures[i].empty())
                batch->index[k] = batch->files.add(outputs[i].c_str(), bytes.data(), bytes.size());
        });
        if (committing)
            report(*committing, committed.get());
        committing = std::move(batch);
        committed = std::async(std::launch::async, [b = committing.get()] {
            Committed done;
            done.results = b->files.commit(&done.folder_errors);
            return done;
        });
    }
    if (committing)
        report(*committing, committed.get());
    progress.finish();
    return progress.all_well() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace qmg
