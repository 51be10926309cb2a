// Safe replacement of a file: the new bytes are complete on disk before the old file goes.
//
// For every Linux program of the project that writes a whole file:
//   #include "platform/host/files/safe_replace.h"
//   host::ReplaceResult r = host::replace_file("pics/cat.QMG", bytes, size);
// The path is the host's own (UTF-8 on Linux). Link quimp_platform.
#pragma once

#include <cstddef>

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
// Removes the temporary files of the replacements still under way, if there
// are any. Async-signal-safe (it only calls unlink): for a signal handler that ends
// the process.
void remove_pending_temp_file();

}  // namespace host
