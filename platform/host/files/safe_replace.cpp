// Safe replacement of a file: the new bytes are complete on disk before the old file goes.
#include "platform/host/files/safe_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr char TEMPORARY_MARK = '~';
// NAME.QM~ and then NAME.QM~1 to NAME.QM~99: beyond that something is wrong
// with the folder, and the output is refused.
constexpr int TEMPORARY_TRIES = 100;
// Room for the longest path and a number behind it.
constexpr std::size_t TEMPORARY_ROOM = PATH_MAX + 8;
// A new file gets 0666 less the umask; a replaced one its old permission bits.
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = S_IRWXU | S_IRWXG | S_IRWXO;

// The temporary files that exist now, for a signal handler. Threads may
// replace files side by side, and a batch holds many at once, so each
// temporary file has a slot of its own that points at its name. A slot is
// reserved first and shows the name only once the file exists, so a handler
// never removes a file of that name made by someone else.
constexpr int PENDING_SLOTS = 4096;
char reserved_mark;
char *const RESERVED = &reserved_mark;
std::atomic<char *> pending_names[PENDING_SLOTS];
static_assert(std::atomic<char *>::is_always_lock_free, "a signal handler reads the slots");

// A slot for one temporary file, waited for when all are taken. The search
// starts behind the last slot taken, where the free ones are.
std::atomic<unsigned> next_slot{0};
int reserve_slot() {
    for (;;) {
        unsigned start = next_slot.load(std::memory_order_relaxed);
        for (unsigned k = 0; k < PENDING_SLOTS; ++k) {
            unsigned i = (start + k) % PENDING_SLOTS;
            char *expected = nullptr;
            if (pending_names[i].compare_exchange_strong(expected, RESERVED)) {
                next_slot.store(i + 1, std::memory_order_relaxed);
                return static_cast<int>(i);
            }
        }
        sched_yield();
    }
}

void free_slot(int slot) { pending_names[slot] = nullptr; }

// Holds every signal in this thread for its lifetime: creating or renaming
// the temporary file and noting it happen as one step for a handler.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t saved_{};
};

// The target with its last character replaced by the mark, and from the
// second try on a number behind it. False when it does not fit.
bool temporary_name(const char *target, int attempt, char *name) {
    std::size_t length = std::strlen(target);
    if (length + 1 > PATH_MAX) return false;
    std::memcpy(name, target, length + 1);
    name[length - 1] = TEMPORARY_MARK;
    if (attempt > 0) std::snprintf(name + length, TEMPORARY_ROOM - length, "%d", attempt);
    return true;
}

// Creates a file that did not exist, beside the target, under `name`
// (TEMPORARY_ROOM bytes), and shows it as pending in `slot`.
int create_temporary(const char *target, char *name, int slot) {
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        if (!temporary_name(target, attempt, name)) return -1;
        if (std::strcmp(name, target) == 0) continue;  // a target ending in the mark
        for (;;) {
            SignalsHeld held;
            // O_EXCL: never an existing file, nor the file a symbolic link points to.
            int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          NEW_FILE_MODE);
            if (fd >= 0) {
                pending_names[slot] = name;
                return fd;
            }
            if (errno != EINTR) break;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void discard_temporary(int fd, const char *name, int slot) {
    if (fd >= 0) close(fd);
    SignalsHeld held;
    unlink(name);
    pending_names[slot] = RESERVED;
}

// Moves the temporary file into place; it is gone either way.
bool move_into_place(const char *name, const char *target, int slot) {
    SignalsHeld held;
    bool renamed = rename(name, target) == 0;
    if (!renamed) unlink(name);
    pending_names[slot] = RESERVED;
    return renamed;
}

bool write_all(int fd, const void *bytes, std::size_t size) {
    const char *next = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t wrote = write(fd, next, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        next += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

// An existing target must be a regular file we may write: anything else (a
// directory, a FIFO, a device, a socket, a symbolic link) is left alone.
bool target_replaceable(const char *target, struct stat *old, bool *exists) {
    *exists = false;
    if (lstat(target, old) != 0) return errno == ENOENT;
    *exists = true;
    if (!S_ISREG(old->st_mode)) return false;
    // Opening for writing without O_TRUNC changes nothing; it asks the
    // kernel whether the file may be written.
    int fd = open(target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    bool same = fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_ino == old->st_ino &&
                now.st_dev == old->st_dev;
    close(fd);
    return same;
}

// The rename is only durable once the directory itself is on disk. Some file
// systems cannot flush a directory; the file is in place either way.
void directory_of(const char *target, char *directory) {
    const char *slash = std::strrchr(target, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else {
        std::size_t length = slash == target ? 1 : std::size_t(slash - target);
        std::memcpy(directory, target, length);
        directory[length] = '\0';
    }
}

void sync_directory(const char *target) {
    char directory[TEMPORARY_ROOM];
    directory_of(target, directory);
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}


// The first half of a replacement: the bytes in a new temporary file beside
// the target, with the old file's owner and mode, written but not flushed.
// The slot stays reserved until the caller frees it.
ReplaceResult write_temporary(const char *target, const void *bytes, std::size_t size, char *name, int slot,
                              int *fd_out) {
    std::size_t length = target ? std::strlen(target) : 0;
    if (length == 0 || target[length - 1] == '/') return ReplaceResult::cannot_create;
    struct stat old {};
    bool exists = false;
    if (!target_replaceable(target, &old, &exists)) return ReplaceResult::cannot_create;

    int fd = create_temporary(target, name, slot);
    if (fd < 0) return ReplaceResult::cannot_create;
    if (exists) {
        // Owner and group too where we may (as root); the mode in any case.
        int ignored = fchown(fd, old.st_uid, old.st_gid);
        (void)ignored;
        if (fchmod(fd, old.st_mode & PERMISSION_BITS) != 0) {
            discard_temporary(fd, name, slot);
            return ReplaceResult::cannot_create;
        }
    }
    if (!write_all(fd, bytes, size)) {
        discard_temporary(fd, name, slot);
        return ReplaceResult::write_failed;
    }
    *fd_out = fd;
    return ReplaceResult::replaced;
}

// A full disk may show in the write, in the flush, or only as a file shorter
// than what was written.
bool has_size(int fd, std::size_t size) {
    struct stat written {};
    return fstat(fd, &written) == 0 && written.st_size == off_t(size);
}

}  // namespace

ReplaceResult replace_file(const char *target, const void *bytes, std::size_t size) {
    char name[TEMPORARY_ROOM];
    int slot = reserve_slot();
    int fd = -1;
    ReplaceResult result = write_temporary(target, bytes, size, name, slot, &fd);
    if (result == ReplaceResult::replaced) {
        if (!(fsync(fd) == 0 && has_size(fd, size))) {
            discard_temporary(fd, name, slot);
            result = ReplaceResult::write_failed;
        } else if (close(fd) != 0) {
            discard_temporary(-1, name, slot);
            result = ReplaceResult::write_failed;
        } else if (!move_into_place(name, target, slot)) {
            result = ReplaceResult::write_failed;
        }
    }
    free_slot(slot);
    if (result == ReplaceResult::replaced) sync_directory(target);
    return result;
}

struct ReplaceBatch::Entry {
    std::string target;
    std::size_t size = 0;
    char name[TEMPORARY_ROOM];
    int slot = -1;
    ReplaceResult result = ReplaceResult::replaced;
    bool pending = false;  // the temporary file exists
};

ReplaceBatch::ReplaceBatch() = default;

ReplaceBatch::~ReplaceBatch() {
    for (auto &entry : entries_) {
        if (entry->pending) discard_temporary(-1, entry->name, entry->slot);
        if (entry->slot >= 0) free_slot(entry->slot);
    }
}

std::size_t ReplaceBatch::add(const char *target, const void *bytes, std::size_t size) {
    auto entry = std::make_unique<Entry>();
    entry->target = target ? target : "";
    entry->size = size;
    entry->slot = reserve_slot();
    int fd = -1;
    entry->result = write_temporary(target, bytes, size, entry->name, entry->slot, &fd);
    if (entry->result == ReplaceResult::replaced) {
        entry->pending = true;
        if (close(fd) != 0) {
            discard_temporary(-1, entry->name, entry->slot);
            entry->pending = false;
            entry->result = ReplaceResult::write_failed;
        }
    }
    if (!entry->pending) {
        free_slot(entry->slot);
        entry->slot = -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

std::vector<ReplaceResult> ReplaceBatch::commit() {
    std::lock_guard<std::mutex> lock(mutex_);
    // One flush for each folder the files are in (syncfs: its whole file
    // system), instead of one a file; each folder is flushed again once its
    // files are renamed.
    std::vector<std::pair<std::string, bool>> directories;
    for (auto &entry : entries_) {
        if (!entry->pending) continue;
        char directory[TEMPORARY_ROOM];
        directory_of(entry->target.c_str(), directory);
        auto known = std::find_if(directories.begin(), directories.end(),
                                  [&](const auto &d) { return d.first == directory; });
        if (known == directories.end()) {
            int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            bool flushed = fd >= 0 && syncfs(fd) == 0;
            if (fd >= 0) close(fd);
            directories.emplace_back(directory, flushed);
            known = directories.end() - 1;
        }
        struct stat written {};
        bool complete = known->second && lstat(entry->name, &written) == 0 && S_ISREG(written.st_mode) &&
                        written.st_size == off_t(entry->size);
        if (!complete) {
            discard_temporary(-1, entry->name, entry->slot);
            entry->result = ReplaceResult::write_failed;
        } else if (!move_into_place(entry->name, entry->target.c_str(), entry->slot)) {
            entry->result = ReplaceResult::write_failed;
        }
        entry->pending = false;
        free_slot(entry->slot);
        entry->slot = -1;
    }
    for (const auto &directory : directories) sync_directory((directory.first + "/.").c_str());
    std::vector<ReplaceResult> results;
    for (auto &entry : entries_) results.push_back(entry->result);
    entries_.clear();
    return results;
}

void remove_pending_temp_file() {
    for (auto &slot : pending_names) {
        char *name = slot.load();
        if (name != nullptr && name != RESERVED) unlink(name);
    }
}

}  // namespace host
