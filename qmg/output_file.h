// Whole output files written so that none is ever left cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files/safe_replace.h"

namespace qmg {

// Why the replacement of `target` failed, as a message: for a file that could
// not be made, the system's reason as far as it can be found again;
// `folder_error` is the errno value of a folder that could not be flushed.
std::string replace_failure(host::ReplaceResult result, const std::string &target, int folder_error = 0);

// Writes `bytes` as the file `path`, replacing an older one only once the new
// one is complete on disk. False with the reason in `error`; then `path` is as
// it was, unless `*in_place` says the file is written but its folder could not
// be flushed (still a failure of the run).
bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error,
                       bool *in_place = nullptr);

// The name quimp writes for the picture `path`: its extension made .QMG.
std::string packed_name(const std::string &path);

// The folder that holds `path`: "." for a bare name, "/" for one at the root.
std::string folder_of(const std::string &path);

}  // namespace qmg
