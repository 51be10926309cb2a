// Picture files on disk: read, told apart by name or bytes, and decoded.
#pragma once

#include <cstddef>
#include <string>

#include "pictures/picture.h"

namespace qmg {

// Reads up to `limit` bytes of `path`; on failure, the reason ("no such file",
// "is a directory", ...) in `error`.
bool read_file(const std::string &path, std::size_t limit, FileBytes &file, std::string &error);

// What a file that is neither a picture nor a packed picture is told.
constexpr const char NOT_A_PICTURE[] = "not a picture or packed picture";

// Reads `path` and decodes it as its bytes say; "offset N: ..." or the
// reading failure in `error`.
bool load_picture(const std::string &path, Picture &picture, std::string &error);

}  // namespace qmg
