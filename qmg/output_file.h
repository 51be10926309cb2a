// Whole output files written so that none is ever left cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files/safe_replace.h"

namespace qmg {

// Why a replacement failed, as a message; `folder_error` is the errno value
// of a folder that could not be flushed.
std::string replace_failure(host::ReplaceResult result, int folder_error = 0);

// Writes `bytes` as the file `path`, replacing an older one only once the new
// one is complete on disk. False with the reason in `error`; then `path` is as
// it was, unless `*in_place` says the file is written but its folder could not
// be flushed (still a failure of the run).
bool write_output_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error,
                       bool *in_place = nullptr);

// The name quimp writes for the picture `path`: its extension made .QMG.
std::string packed_name(const std::string &path);

// Why each of `files` may not write its `outputs[i]`: empty, or, for a later
// file of an output name already taken, that the output is already the
// `what` ("packed file") of the first; two files would race for it.
std::vector<std::string> taken_outputs(const std::vector<std::string> &files, const std::vector<std::string> &outputs,
                                       const std::string &what);

// Whether both names are one existing file (so writing one would destroy the other).
bool same_file(const std::string &a, const std::string &b);

}  // namespace qmg
