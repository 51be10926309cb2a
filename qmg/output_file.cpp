// Whole output files written so that none is ever left cut short.
#include "qmg/output_file.h"

#include <sys/stat.h>

#include <cstring>
#include <map>

#include "pack/output_name.h"
#include "platform/files.h"

namespace qmg {

std::string replace_failure(host::ReplaceResult result, int folder_error)
{
    if (result == host::ReplaceResult::folder_not_flushed)
        return std::string("written, but its folder could not be flushed to disk: ") + std::strerror(folder_error);
    if (result == host::ReplaceResult::cannot_create)
        return "cannot be written (not a writable regular file, or no file can be made beside it)";
    return "not all of it reached the disk; nothing was changed";
}

bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error, bool *in_place)
{
    int folder_error = 0;
    host::ReplaceResult result = host::replace_file(path.c_str(), bytes.data(), bytes.size(), &folder_error);
    if (in_place)
        *in_place = result == host::ReplaceResult::replaced || result == host::ReplaceResult::folder_not_flushed;
    if (result == host::ReplaceResult::replaced)
        return true;
    error = replace_failure(result, folder_error);
    return false;
}

std::string packed_name(const std::string &path)
{
    std::vector<char> name(path.begin(), path.end());
    name.resize(path.size() + OUTPUT_EXTENSION_LENGTH + 1, '\0');
    make_output_name(name.data(), PATH_SEPARATORS);
    return name.data();
}

std::vector<std::string> taken_outputs(const std::vector<std::string> &files, const std::vector<std::string> &outputs,
                                       const std::string &what)
{
    std::vector<std::string> refused(files.size());
    std::map<std::string, std::size_t> first_of_output;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto [at, added] = first_of_output.emplace(outputs[i], i);
        if (!added) refused[i] = outputs[i] + " is already the " + what + " of " + files[at->second];
    }
    return refused;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace qmg
