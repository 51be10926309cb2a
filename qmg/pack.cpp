// qmg pack: many pictures packed as build/quimp packs one, on a pool of threads.
#include <algorithm>
#include <cstdint>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/output_file.h"
#include "qmg/picture.h"
#include "qmg/progress.h"
#include "qmg/work_pool.h"

namespace qmg {

namespace {

struct PackOptions {
    std::vector<std::string> files;
    unsigned jobs = 0;
};

// Creating files in one folder takes the folder's lock: beyond a few threads
// they only wait for each other, and the run gets slower.
constexpr unsigned DEFAULT_JOBS_MAX = 4;

// Files packed between two flushes to disk: one flush for many files, few
// enough pending temporary files at any time (two batches' worth).
constexpr std::size_t BATCH_FILES = 1000;

// Packs `path` and adds it to `batch`; empty when it is on its way, else why not.
std::string pack_one(const std::string &path, const std::string &output, host::ReplaceBatch &batch,
                     std::size_t *index)
{
    FileBytes file;
    std::string error;
    if (!read_file(path, PICTURE_READ_SIZE, file, error))
        return error;
    if (file.bytes.size() < static_cast<std::size_t>(PICTURE_READ_SIZE))
        return "too short: " + std::to_string(file.bytes.size()) + " bytes, a picture has at least 16,384";
    if (same_file(path, output))
        return "its packed file " + output + " would replace the picture itself";
    uint8_t packed[PACKED_FILE_MAX];
    uint16_t length = pack_picture(file.bytes.data(), packed);
    *index = batch.add(output.c_str(), packed, length);
    return std::string();
}

int pack(const PackOptions &options)
{
    const std::vector<std::string> &files = options.files;
    // Two pictures of one packed name (cat.pic, cat.PIC) would race for it: the first one wins.
    std::vector<std::string> outputs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        outputs[i] = packed_name(files[i]);
    std::vector<std::string> failures = taken_outputs(files, outputs, "packed file");

    Progress progress(files.size(), "packed");
    unsigned jobs = options.jobs ? options.jobs : std::min(default_jobs(), DEFAULT_JOBS_MAX);
    // While one batch is flushed and moved into place, the next is packed.
    struct Batch {
        std::size_t start = 0, count = 0;
        host::ReplaceBatch files;
        std::vector<std::size_t> index;
    };
    struct Committed {
        std::vector<host::ReplaceResult> results;
        std::vector<int> folder_errors;
    };
    auto report = [&](Batch &batch, const Committed &committed) {
        for (std::size_t k = 0; k < batch.count; ++k) {
            std::size_t i = batch.start + k;
            std::size_t at = batch.index[k];
            if (at != SIZE_MAX && committed.results[at] != host::ReplaceResult::replaced)
                failures[i] = outputs[i] + ": " + replace_failure(committed.results[at], committed.folder_errors[at]);
            progress.done(failures[i].empty() ? failures[i] : "qmg pack: " + files[i] + ": " + failures[i]);
        }
    };
    std::unique_ptr<Batch> committing;
    std::future<Committed> committed;
    for (std::size_t start = 0; start < files.size(); start += BATCH_FILES) {
        auto batch = std::make_unique<Batch>();
        batch->start = start;
        batch->count = std::min(BATCH_FILES, files.size() - start);
        batch->index.assign(batch->count, SIZE_MAX);
        run_tasks(batch->count, jobs, [&](std::size_t k) {
            std::size_t i = start + k;
            if (failures[i].empty())
                failures[i] = pack_one(files[i], outputs[i], batch->files, &batch->index[k]);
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
    return progress.failed() ? EXIT_FAILED : EXIT_OK;
}

}  // namespace

void add_pack_command(CLI::App &app, int &status)
{
    auto options = std::make_shared<PackOptions>();
    CLI::App *command = app.add_subcommand("pack", "Pack each .PIC into NAME.QMG beside it, as quimp does");
    command->add_option("FILE", options->files, "pictures (.PIC)")->required();
    command->add_option("-j,--jobs", options->jobs, "threads to pack on (default: the number of cores, at most 4)")
        ->check(CLI::Range(1u, 1024u));
    command->callback([options, &status] { status = pack(*options); });
}

}  // namespace qmg
