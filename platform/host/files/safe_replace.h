// Safe replacement of a file: the new bytes are complete on disk before the old file goes.
//
// For every Linux program of the project that writes a whole file:
//   #include "platform/host/files/safe_replace.h"
//   host::ReplaceResult r = host::replace_file("pics/cat.QMG", bytes, size);
// The path is the host's own (UTF-8 on Linux). Link quimp_platform.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

enum class ReplaceResult {
    replaced,
    // Nothing was created: the target exists and is not a writable regular
    // file, or no temporary file could be made beside it.
    cannot_create,
    // The bytes did not all reach the disk (a full disk, a write error).
    write_failed,
};

// Writes `size` bytes into a new file beside `target` (NAME.QM~ for NAME.QMG,
// then NAME.QM~1, NAME.QM~2 ... when such a file exists; created exclusively,
// never through a symbolic link), flushes it to disk, checks its length and
// only then renames it over `target` and flushes the directory. A replaced
// file keeps its permission bits. On any failure the temporary file is
// removed and `target` is as it was.
ReplaceResult replace_file(const char *target, const void *bytes, std::size_t size);

// Safe to call from several threads at once, each for its own target.
// Each file is flushed on its own: for many files at once, ReplaceBatch.
// Many files replaced as safely as replace_file replaces one, with one flush
// to disk for all of them instead of one each:
//   host::ReplaceBatch batch;
//   batch.add("a.QMG", bytes, size);   // from any thread: the temporary file, written
//   ...
//   std::vector<host::ReplaceResult> results = batch.commit();  // in the order of add
// add checks the target and writes the temporary file as replace_file does;
// commit flushes each file system once (syncfs), checks every file's length,
// renames each one that is complete over its target and flushes each
// directory once. A file that fails leaves its target as it was; the batch's
// temporary files are removed by remove_pending_temp_file or, uncommitted,
// when the batch goes. Keep a batch to a thousand files or so: each holds one
// of 4,096 slots for pending temporary files until commit.
class ReplaceBatch {
  public:
    ReplaceBatch();
    ~ReplaceBatch();
    ReplaceBatch(const ReplaceBatch &) = delete;
    ReplaceBatch &operator=(const ReplaceBatch &) = delete;

    // The index of the file in the batch; a failure shows in commit's result.
    std::size_t add(const char *target, const void *bytes, std::size_t size);
    // Every file added since the last commit, then an empty batch again.
    std::vector<ReplaceResult> commit();

  private:
    struct Entry;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Removes the temporary files of the replacements still under way, if there
// are any. Async-signal-safe (it only calls unlink): for a signal handler that ends
// the process.
void remove_pending_temp_file();

}  // namespace host
