// The temporary files of the replacements under way, for a signal handler that ends the process.
//
// Each temporary file has a slot. Creating, renaming and removing the file go
// through the slot, with every signal of the calling thread held, so that a
// handler running on any other thread sees each file either not yet made, or
// made and named, and waits for the one step under way in between.
#pragma once

#include <sys/types.h>

namespace host::temporary_files {

// A slot for one temporary file; waits while all are taken.
int reserve();
// The slot free again; its file must be gone (moved into place or removed).
void release(int slot);

// Creates the new file `name` (O_CREAT | O_EXCL with `flags`) and notes it in
// `slot`. `name` must stay as it is until the file is moved or removed. -1
// with errno as open leaves it; EINTR once the process is ending, when no
// file is made any more.
int create(int slot, const char *name, int flags, mode_t mode);
// Renames the slot's file over `target`; false (errno set) when the rename
// failed, and then the file is removed. Either way the slot holds no file.
bool move(int slot, const char *target);
// Removes the slot's file.
void remove(int slot);

// Stops all creation for good and removes every temporary file, waiting for
// the ones being created, moved or removed right now. Async-signal-safe.
// The process must end afterwards.
void remove_all_for_ending();

}  // namespace host::temporary_files
