// Whole output files written so that none is ever left cut short.
#include "qmg/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/output_name.h"
#include "platform/files.h"

namespace qmg {

namespace {

// Why no file can be made as `target`, asked of the system again: the replacement
// itself keeps no errno.
std::string cannot_create_reason(const std::string &target)
{
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is reported as a link and not as what it
    // points to.
    if (lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "is a directory";
        if (S_ISLNK(info.st_mode))
            return "is a symbolic link, which is never written through";
        if (!S_ISREG(info.st_mode))
            return "not a regular file";
        // Asked before access(), which lets the superuser write even a file without a single write
        // bit.
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return "read-only";
        if (access(target.c_str(), W_OK) != 0)
            return std::strerror(errno);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    // The target is missing or looks writable, so the obstacle is sought in its folder.
    std::string folder = folder_of(target);
    if (stat(folder.c_str(), &info) != 0)
        return "its folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "its folder " + folder + ": " + std::strerror(ENOTDIR);
    // Making an entry in a folder needs both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "its folder " + folder + ": " + std::strerror(errno);
    // Reached when every check above passed, for instance because the obstacle has gone since.
    return "no file can be made beside it";
}

}  // namespace

std::string replace_failure(host::ReplaceResult result, const std::string &target, int folder_error)
{
    if (result == host::ReplaceResult::folder_not_flushed)
        return std::string("written, but its folder could not be flushed to disk: ") + std::strerror(folder_error);
    if (result == host::ReplaceResult::cannot_create)
        return "cannot be written: " + cannot_create_reason(target);
    return "not all of it reached the disk; nothing was changed";
}

bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error, bool *in_place)
{
    int folder_error = 0;
    host::ReplaceResult result = host::replace_file(path.c_str(), bytes.data(), bytes.size(), &folder_error);
    // Set on success and failure alike: true for an unflushed folder too, where the function still
    // returns false.
    if (in_place)
        *in_place = result == host::ReplaceResult::replaced || result == host::ReplaceResult::folder_not_flushed;
    if (result == host::ReplaceResult::replaced)
        return true;
    error = replace_failure(result, path, folder_error);
    return false;
}

std::string packed_name(const std::string &path)
{
    // Room for the path, a whole extension after it and the closing zero, as the name is rewritten
    // in place.
    std::vector<char> name(path.begin(), path.end());
    name.resize(path.size() + OUTPUT_EXTENSION_LENGTH + 1, '\0');
    make_output_name(name.data(), PATH_SEPARATORS);
    return name.data();
}

std::string folder_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    // "art/cat.PIC" gives "art"; "/cat.PIC" has its slash at 0, where substr would give an empty
    // name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace qmg
