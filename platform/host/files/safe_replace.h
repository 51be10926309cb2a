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
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace host {

enum class ReplaceResult {
    replaced,
    // The file is in place, but its folder could not be flushed to disk after
    // the rename (the reason in the caller's folder_error), so the rename may
    // not survive a power cut. A file system that cannot flush folders at
    // all is no such case: that gives replaced.
    folder_not_flushed,
    // Nothing was created: the target exists and is not a writable regular
    // file (one with no write permission bit is read-only, for root too), or
    // no temporary file could be made beside it.
    cannot_create,
    // The bytes did not all reach the disk (a full disk, a write error).
    write_failed,
};

// Writes `size` bytes into a new file beside `target` (NAME.QM~ for NAME.QMG,
// then NAME.QM~1, NAME.QM~2 ... when such a file exists; created exclusively,
// never through a symbolic link), flushes it to disk, checks its length and
// only then renames it over `target` and flushes the directory. A replaced
// file keeps its permission bits. On any failure the temporary file is
// removed and `target` is as it was. With folder_not_flushed, the errno value
// goes to `*folder_error` when it is given.
ReplaceResult replace_file(const char *target, const void *bytes, std::size_t size, int *folder_error = nullptr);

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
// directory once. No temporary name of the batch is another of its files'
// targets, and a target that is another file's temporary name is written
// after that file has moved away. A file that fails leaves its target as it was; the batch's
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
    // With folder_not_flushed, (*folder_errors)[i] holds the errno value.
    std::vector<ReplaceResult> commit(std::vector<int> *folder_errors = nullptr);

  private:
    struct Entry;
    // A name in a folder: the folder's device and inode, the last component
    // in lower case (a folder may take names in any case for one file).
    using NameKey = std::tuple<dev_t, ino_t, std::string>;
    std::mutex mutex_;  // over the entries and the names, for add's choice of a name
    std::vector<std::unique_ptr<Entry>> entries_;
    std::set<NameKey> targets_;
    std::set<std::pair<dev_t, ino_t>> temporary_files_;  // those that exist now
};

// Removes the temporary files of the replacements still under way, if there
// are any, waiting for one being created, and lets no new one be made: for a
// signal handler that ends the process (async-signal-safe, from any thread).
// The process must end afterwards.
void remove_pending_temp_file();

}  // namespace host
