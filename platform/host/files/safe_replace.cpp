// Safe replacement of a file: the new bytes are complete on disk before the old file goes.
#include "platform/host/files/safe_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/host/files/temporary_files.h"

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

// Names another replacement of the batch needs: never a temporary name.
using NameTaken = std::function<bool(const char *name)>;

// Creates a file that did not exist, beside the target, under `name`
// (TEMPORARY_ROOM bytes), noted in `slot`.
int create_temporary(const char *target, char *name, int slot, const NameTaken &taken) {
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        if (!temporary_name(target, attempt, name)) return -1;
        if (std::strcmp(name, target) == 0) continue;  // a target ending in the mark
        if (taken && taken(name)) continue;
        // O_EXCL: never an existing file, nor the file a symbolic link points to.
        int fd = temporary_files::create(slot, name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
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
// directory, a FIFO, a device, a socket, a symbolic link) is left alone. A
// file that nobody may write is read-only for root too, who may write any
// file: root's access says nothing about what its owner meant.
bool target_replaceable(const char *target, struct stat *old, bool *exists) {
    *exists = false;
    if (lstat(target, old) != 0) return errno == ENOENT;
    *exists = true;
    if (!S_ISREG(old->st_mode)) return false;
    if ((old->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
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

// 0, or the errno value of what failed. A file system that cannot flush a
// folder at all (EINVAL) has nothing to flush.
int flush_directory(const char *directory) {
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    int error = result == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}


void discard_temporary(int fd, int slot) {
    if (fd >= 0) close(fd);
    temporary_files::remove(slot);
}

bool usable_name(const char *target) {
    std::size_t length = target ? std::strlen(target) : 0;
    return length > 0 && target[length - 1] != '/';
}

// The first half of a replacement: a new temporary file beside the target,
// with the old file's owner and mode, in `*fd_out`. `target_is_new`: the
// target's name is free, or will be by the time of the rename.
ReplaceResult create_beside(const char *target, bool target_is_new, const NameTaken &taken, char *name, int slot,
                            int *fd_out) {
    if (!usable_name(target)) return ReplaceResult::cannot_create;
    struct stat old {};
    bool exists = false;
    if (!target_is_new && !target_replaceable(target, &old, &exists)) return ReplaceResult::cannot_create;

    int fd = create_temporary(target, name, slot, taken);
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
    *fd_out = fd;
    return ReplaceResult::replaced;
}

// A full disk may show in the write, in the flush, or only as a file shorter
// than what was written.
bool has_size(int fd, std::size_t size) {
    struct stat written {};
    return fstat(fd, &written) == 0 && written.st_size == off_t(size);
}

// Where `path` is, as a batch compares names: its folder's identity and its
// last component in lower case. False when the folder is not there.
bool folder_of(const char *path, dev_t *device, ino_t *inode) {
    char directory[TEMPORARY_ROOM];
    directory_of(path, directory);
    struct stat folder {};
    if (stat(directory, &folder) != 0) return false;
    *device = folder.st_dev;
    *inode = folder.st_ino;
    return true;
}

std::string last_component_lower(const char *path) {
    const char *slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

}  // namespace

ReplaceResult replace_file(const char *target, const void *bytes, std::size_t size, int *folder_error) {
    char name[TEMPORARY_ROOM];
    int slot = temporary_files::reserve();
    int fd = -1;
    ReplaceResult result = create_beside(target, false, nullptr, name, slot, &fd);
    if (result == ReplaceResult::replaced) {
        if (!(write_all(fd, bytes, size) && fsync(fd) == 0 && has_size(fd, size))) {
            discard_temporary(fd, slot);
            result = ReplaceResult::write_failed;
        } else if (close(fd) != 0) {
            discard_temporary(-1, slot);
            result = ReplaceResult::write_failed;
        } else if (!temporary_files::move(slot, target)) {
            result = ReplaceResult::write_failed;
        }
    }
    temporary_files::release(slot);
    if (result == ReplaceResult::replaced) {
        char directory[TEMPORARY_ROOM];
        directory_of(target, directory);
        if (int error = flush_directory(directory)) {
            result = ReplaceResult::folder_not_flushed;
            if (folder_error) *folder_error = error;
        }
    }
    return result;
}

struct ReplaceBatch::Entry {
    std::string target;
    std::size_t size = 0;
    char name[TEMPORARY_ROOM];
    int slot = -1;
    ReplaceResult result = ReplaceResult::replaced;
    bool pending = false;  // the temporary file exists
    std::pair<dev_t, ino_t> temporary{};
};

ReplaceBatch::ReplaceBatch() = default;

ReplaceBatch::~ReplaceBatch() {
    for (auto &entry : entries_) {
        if (entry->pending) discard_temporary(-1, entry->slot);
        if (entry->slot >= 0) temporary_files::release(entry->slot);
    }
}

std::size_t ReplaceBatch::add(const char *target, const void *bytes, std::size_t size) {
    auto owned = std::make_unique<Entry>();
    Entry *entry = owned.get();
    entry->target = target ? target : "";
    entry->size = size;
    entry->slot = temporary_files::reserve();
    target = entry->target.c_str();
    dev_t device = 0;
    ino_t inode = 0;
    bool placed = usable_name(target) && folder_of(target, &device, &inode);
    std::size_t index;
    int fd = -1;
    {
        // The name is chosen and the file made under the lock: two files of
        // the batch choosing at once could each take a name the other needs.
        std::lock_guard<std::mutex> lock(mutex_);
        index = entries_.size();
        entries_.push_back(std::move(owned));
        if (placed) targets_.emplace(device, inode, last_component_lower(target));
        // A target that is another file's temporary file takes its name once
        // that file has moved away (commit goes in the order of add).
        struct stat existing {};
        bool ours = lstat(target, &existing) == 0 && S_ISREG(existing.st_mode) &&
                    temporary_files_.count({existing.st_dev, existing.st_ino}) != 0;
        NameTaken taken = [&](const char *name) {
            return placed && targets_.count({device, inode, last_component_lower(name)}) != 0;
        };
        entry->result = create_beside(target, ours, taken, entry->name, entry->slot, &fd);
        struct stat made {};
        if (fd >= 0 && fstat(fd, &made) == 0) {
            entry->temporary = {made.st_dev, made.st_ino};
            temporary_files_.insert(entry->temporary);
        }
        entry->pending = fd >= 0;
    }
    if (entry->pending) {
        bool written = write_all(fd, bytes, size);
        written = close(fd) == 0 && written;
        entry->pending = written;
    }
    if (fd >= 0 && !entry->pending) {
        temporary_files::remove(entry->slot);
        entry->result = ReplaceResult::write_failed;
        std::lock_guard<std::mutex> lock(mutex_);
        temporary_files_.erase(entry->temporary);
    }
    if (!entry->pending) {
        temporary_files::release(entry->slot);
        entry->slot = -1;
    }
    return index;
}

std::vector<ReplaceResult> ReplaceBatch::commit(std::vector<int> *folder_errors) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One flush for each folder the files are in (syncfs: its whole file
    // system), instead of one a file; each folder is flushed again once its
    // files are renamed.
    struct Folder {
        std::string path;
        bool flushed;   // its file system, before the renames
        int error = 0;  // of its own flush after them
    };
    std::vector<Folder> folders;
    std::vector<std::size_t> folder_of_entry(entries_.size(), SIZE_MAX);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = *entries_[i];
        if (!entry.pending) continue;
        char directory[TEMPORARY_ROOM];
        directory_of(entry.target.c_str(), directory);
        auto known = std::find_if(folders.begin(), folders.end(), [&](const Folder &f) { return f.path == directory; });
        if (known == folders.end()) {
            int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            bool flushed = fd >= 0 && syncfs(fd) == 0;
            if (fd >= 0) close(fd);
            folders.push_back({directory, flushed});
            known = folders.end() - 1;
        }
        struct stat written {};
        bool complete = known->flushed && lstat(entry.name, &written) == 0 && S_ISREG(written.st_mode) &&
                        written.st_size == off_t(entry.size);
        if (!complete) {
            temporary_files::remove(entry.slot);
            entry.result = ReplaceResult::write_failed;
        } else if (!temporary_files::move(entry.slot, entry.target.c_str())) {
            entry.result = ReplaceResult::write_failed;
        } else {
            folder_of_entry[i] = std::size_t(known - folders.begin());
        }
        entry.pending = false;
        temporary_files::release(entry.slot);
        entry.slot = -1;
    }
    for (Folder &folder : folders) folder.error = flush_directory(folder.path.c_str());
    std::vector<ReplaceResult> results;
    if (folder_errors) folder_errors->assign(entries_.size(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        ReplaceResult result = entries_[i]->result;
        int error = folder_of_entry[i] != SIZE_MAX ? folders[folder_of_entry[i]].error : 0;
        if (error != 0) {
            result = ReplaceResult::folder_not_flushed;
            if (folder_errors) (*folder_errors)[i] = error;
        }
        results.push_back(result);
    }
    entries_.clear();
    targets_.clear();
    temporary_files_.clear();
    return results;
}

void remove_pending_temp_file() { temporary_files::remove_all_for_ending(); }

}  // namespace host
