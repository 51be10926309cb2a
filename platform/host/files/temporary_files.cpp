// The temporary files of the replacements under way, for a signal handler that ends the process.
#include "platform/host/files/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace host::temporary_files {

namespace {

// A replacement holds a slot from before its file is made until after it is
// gone; a batch holds many at once.
constexpr int SLOTS = 4096;

enum State : int {
    FREE,
    RESERVED,  // no file
    CREATING,  // the owner is in open(): a file may appear
    PENDING,   // the file exists under the slot's name
    BUSY,      // the owner is renaming or removing it
    CLAIMED,   // a handler is removing it
    REMOVED,   // a handler removed it
};

std::atomic<int> states[SLOTS];
std::atomic<const char *> names[SLOTS];
// Set for good once the process is ending: no file is created after it.
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const char *>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "a signal handler reads the slots");

// The search starts behind the last slot taken, where the free ones are.
std::atomic<unsigned> next_slot{0};

// Holds every signal in this thread for its lifetime: a handler never runs
// on the thread that is half way through a step of its slot.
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

bool in_step(int state) { return state == CREATING || state == BUSY || state == CLAIMED; }

// The owner's turn at its file, unless a handler took it: then it waits until
// the handler has removed it.
bool take_from_pending(int slot) {
    int expected = PENDING;
    if (states[slot].compare_exchange_strong(expected, BUSY)) return true;
    if (expected != CLAIMED && expected != REMOVED) return false;  // no file
    while (states[slot].load() != REMOVED) sched_yield();
    states[slot].store(RESERVED);
    return false;
}

}  // namespace

int reserve() {
    for (;;) {
        unsigned start = next_slot.load(std::memory_order_relaxed);
        for (unsigned k = 0; k < SLOTS; ++k) {
            unsigned i = (start + k) % SLOTS;
            int expected = FREE;
            if (states[i].compare_exchange_strong(expected, RESERVED)) {
                next_slot.store(i + 1, std::memory_order_relaxed);
                return static_cast<int>(i);
            }
        }
        sched_yield();
    }
}

void release(int slot) { states[slot].store(FREE); }

int create(int slot, const char *name, int flags, mode_t mode) {
    SignalsHeld held;
    names[slot].store(name);
    // Noted before the flag is read, as the handler sets the flag before it
    // reads the slots: either this sees the flag, or the handler sees the slot.
    states[slot].store(CREATING);
    if (ending.load()) {
        states[slot].store(RESERVED);
        errno = EINTR;
        return -1;
    }
    int fd;
    do fd = open(name, flags | O_CREAT | O_EXCL, mode);
    while (fd < 0 && errno == EINTR);
    int error = errno;
    states[slot].store(fd >= 0 ? PENDING : RESERVED);
    errno = error;
    return fd;
}

bool move(int slot, const char *target) {
    SignalsHeld held;
    if (!take_from_pending(slot)) {
        errno = EINTR;
        return false;
    }
    const char *name = names[slot].load();
    bool moved = rename(name, target) == 0;
    int error = errno;
    if (!moved) unlink(name);
    states[slot].store(RESERVED);
    errno = error;
    return moved;
}

void remove(int slot) {
    SignalsHeld held;
    if (!take_from_pending(slot)) return;
    unlink(names[slot].load());
    states[slot].store(RESERVED);
}

void remove_all_for_ending() {
    ending.store(true);
    for (int slot = 0; slot < SLOTS; ++slot) {
        for (;;) {
            int state = states[slot].load();
            if (in_step(state)) {
                sched_yield();
                continue;
            }
            if (state == PENDING) {
                if (!states[slot].compare_exchange_strong(state, CLAIMED)) continue;
                unlink(names[slot].load());
                states[slot].store(REMOVED);
            }
            break;
        }
    }
}

}  // namespace host::temporary_files
