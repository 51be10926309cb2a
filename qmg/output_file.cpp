// Whole output files written so that none is ever left cut short.
#include "qmg/output_file.h"

#include "platform/host/files/safe_replace.h"

namespace qmg {

bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    switch (host::replace_file(path.c_str(), bytes.data(), bytes.size())) {
    case host::ReplaceResult::replaced:
        return true;
    case host::ReplaceResult::cannot_create:
        error = "cannot be written (not a writable regular file, or no file can be made beside it)";
        return false;
    case host::ReplaceResult::write_failed:
        break;
    }
    error = "not all of it reached the disk; nothing was changed";
    return false;
}

}  // namespace qmg
