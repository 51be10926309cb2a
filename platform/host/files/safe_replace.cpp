// Safe replacement of a file: the new bytes are complete on disk before the old file goes.
#include "platform/host/files/safe_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>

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
// replace files side by side, so each replacement under way has a slot of its
// own; a slot's name is set while signals are held, before it shows as pending.
constexpr int PENDING_SLOTS = 64;
enum SlotState : int { SLOT_FREE, SLOT_TAKEN, SLOT_PENDING };
struct PendingSlot {
    char path[TEMPORARY_ROOM];
    std::atomic<int> state{SLOT_FREE};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
PendingSlot pending_slots[PENDING_SLOTS];

// A slot for one replacement, waited for when as many are under way already.
class SlotTaken {
  public:
    SlotTaken() {
        for (;;) {
            for (PendingSlot &candidate : pending_slots) {
                int expected = SLOT_FREE;
                if (candidate.state.compare_exchange_strong(expected, SLOT_TAKEN)) {
                    slot = &candidate;
                    return;
                }
            }
            sched_yield();
        }
    }
    ~SlotTaken() { slot->state = SLOT_FREE; }
    SlotTaken(const SlotTaken &) = delete;
    SlotTaken &operator=(const SlotTaken &) = delete;
    PendingSlot *slot = nullptr;
};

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

// Creates a file that did not exist, beside the target, and notes it as pending in `slot`.
int create_temporary(const char *target, PendingSlot *slot) {
    char name[TEMPORARY_ROOM];
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        if (!temporary_name(target, attempt, name)) return -1;
        if (std::strcmp(name, target) == 0) continue;  // a target ending in the mark
        for (;;) {
            SignalsHeld held;
            // O_EXCL: never an existing file, nor the file a symbolic link points to.
            int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          NEW_FILE_MODE);
            if (fd >= 0) {
                std::memcpy(slot->path, name, std::strlen(name) + 1);
                slot->state = SLOT_PENDING;
                return fd;
            }
            if (errno != EINTR) break;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void discard_temporary(int fd, PendingSlot *slot) {
    if (fd >= 0) close(fd);
    SignalsHeld held;
    unlink(slot->path);
    slot->state = SLOT_TAKEN;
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
void sync_directory(const char *target) {
    char directory[TEMPORARY_ROOM];
    const char *slash = std::strrchr(target, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else {
        std::size_t length = slash == target ? 1 : std::size_t(slash - target);
        std::memcpy(directory, target, length);
        directory[length] = '\0';
    }
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

ReplaceResult replace_file(const char *target, const void *bytes, std::size_t size) {
    std::size_t length = target ? std::strlen(target) : 0;
    if (length == 0 || target[length - 1] == '/') return ReplaceResult::cannot_create;
    struct stat old {};
    bool exists = false;
    if (!target_replaceable(target, &old, &exists)) return ReplaceResult::cannot_create;

    SlotTaken taken;
    PendingSlot *slot = taken.slot;
    int fd = create_temporary(target, slot);
    if (fd < 0) return ReplaceResult::cannot_create;
    if (exists) {
        // Owner and group too where we may (as root); the mode in any case.
        int ignored = fchown(fd, old.st_uid, old.st_gid);
        (void)ignored;
        if (fchmod(fd, old.st_mode & PERMISSION_BITS) != 0) {
            discard_temporary(fd, slot);
            return ReplaceResult::cannot_create;
        }
    }

    // A full disk may show in the write, in the flush, or only as a file
    // shorter than what was written.
    struct stat written {};
    bool complete = write_all(fd, bytes, size) && fsync(fd) == 0 && fstat(fd, &written) == 0 &&
                    written.st_size == off_t(size);
    if (!complete) {
        discard_temporary(fd, slot);
        return ReplaceResult::write_failed;
    }
    if (close(fd) != 0) {
        discard_temporary(-1, slot);
        return ReplaceResult::write_failed;
    }
    {
        SignalsHeld held;
        bool renamed = rename(slot->path, target) == 0;
        if (!renamed) unlink(slot->path);
        slot->state = SLOT_TAKEN;
        if (!renamed) return ReplaceResult::write_failed;
    }
    sync_directory(target);
    return ReplaceResult::replaced;
}

void remove_pending_temp_file() {
    for (PendingSlot &slot : pending_slots)
        if (slot.state == SLOT_PENDING) unlink(slot.path);
}

}  // namespace host
