// Picture files on disk: read, told apart by name or bytes, and decoded.
#pragma once

#include <cstddef>
#include <string>

#include "pictures/picture.h"

namespace qmg {

// Reads up to `limit` bytes of `path`; on failure, the reason ("no such file",
// "is a directory", ...) in `error`.
bool read_file(const std::string &path, std::size_t limit, FileBytes &file, std::string &error);
// Enough of any file for every command: all of a packed picture, all that is read of a picture.
constexpr std::size_t READ_LIMIT = 65536;

enum class FileKind { picture, packed };
// .PIC or .QMG (any case) by name; otherwise a BSAVE mark and picture size make a picture.
FileKind file_kind(const std::string &path, const FileBytes &file);

// Reads `path` and decodes it as its kind says; "offset N: ..." or the
// reading failure in `error`.
bool load_picture(const std::string &path, Picture &picture, std::string &error);

}  // namespace qmg
