// A file is a picture or a packed picture by its bytes, whatever its name; one
// that is neither is told so, and unpack is told when it was given a picture.
#include <gtest/gtest.h>

#include "pack/picture_layout.h"
#include "qmg/image_files.h"
#include "qmg/qmg_run.h"

namespace {

// The buffer starts at PACKED_FILE_MAX because the packed length is known only afterwards:
// pack_picture returns it, and the second resize trims the unused tail, so that the file holds
// packed bytes and nothing behind them.
Bytes packed_picture() {
    Bytes picture = test_picture(31, 1, 2);
    Bytes packed(PACKED_FILE_MAX);
    packed.resize(pack_picture(picture.data(), packed.data()));
    return packed;
}

// Only the opening of a JFIF file, eleven bytes filled up to 20000 with one value. That is longer
// than a 16391-byte picture, so the refusal cannot come from the file being too short.
Bytes jpeg_start() {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    jpeg.resize(20000, 0xB4);
    return jpeg;
}

// xz's magic begins with FDh, as a BSAVE header does.
Bytes xz_start() {
    Bytes xz = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    xz.resize(20000, 0x11);
    return xz;
}

Bytes text() {
    std::string words = "#!/bin/sh\necho these are not the pixels you are looking for\n";
    return Bytes(words.begin(), words.end());
}

// Takes its own copy, so the source stays whole. A size beyond the end would append zeros instead
// of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// With `bytes` the case's own bytes are written as they stand; with `png` they are ignored and
// write_png makes the file.
enum class Make { bytes, png };

struct KindCase {
    const char *name;
    // Must not be empty: its first word also decides which output stream the test searches for the
    // report.
    std::vector<std::string> command;  // the file's name goes behind it
    const char *file;
    Make make;
    Bytes bytes;
    const char *expected;  // behind "FILE: " in the report; nullptr: it went well
};

const KindCase KIND_CASES[] = {
    {"view a JPEG", {"view"}, "photo.jpg", Make::bytes, jpeg_start(), "not a picture or packed picture"},
    {"view a PNG named as a picture", {"view"}, "art.PIC", Make::png, {}, "not a picture or packed picture"},
    {"view a text named as a packed picture", {"view"}, "notes.QMG", Make::bytes, text(),
     "not a picture or packed picture"},
    {"view xz data", {"view"}, "data.PIC", Make::bytes, xz_start(), "not a picture or packed picture"},
    {"view an empty file", {"view"}, "empty.QMG", Make::bytes, {}, "not a picture or packed picture"},
    {"view a picture named as a packed one", {"view"}, "p.QMG", Make::bytes, test_picture(3), nullptr},
    {"view a packed picture named as a picture", {"view"}, "q.PIC", Make::bytes, packed_picture(), nullptr},
    {"view a packed picture cut short", {"view"}, "c.QMG", Make::bytes, cut(packed_picture(), 100),
     "offset 99: the file ends inside packed bank 0"},
    {"view a picture cut short", {"view"}, "s.PIC", Make::bytes, cut(test_picture(3), 100),
     "offset 100: the file ends at byte 100"},
    {"show a JPEG", {"show", "--force"}, "photo.jpg", Make::bytes, jpeg_start(), "not a picture or packed picture"},
    {"check a JPEG", {"check"}, "photo.jpg", Make::bytes, jpeg_start(), "not a picture or packed picture"},
    {"unpack a picture", {"unpack", "-o", "out.PIC"}, "hopper.PIC", Make::bytes, test_picture(3),
     "already a picture"},
    {"unpack a picture into its own name", {"unpack"}, "hopper.PIC", Make::bytes, test_picture(3),
     "already a picture"},
    {"unpack a JPEG", {"unpack"}, "photo.jpg", Make::bytes, jpeg_start(), "not a picture or packed picture"},
    {"unpack a packed picture named as a picture", {"unpack", "-o", "out.PIC"}, "q.PIC", Make::bytes,
     packed_picture(), nullptr},
};

// GoogleTest finds this overload by argument type and prints the case's name; without it a failure
// would dump the struct's raw bytes.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

class FileKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKindTest, IsToldByTheBytes) {
    const KindCase &c = GetParam();
    ScratchDir scratch;
    if (c.make == Make::png)
        test::write_png(scratch.path(c.file), 320, 200, test::plain_image(320, 200, {0xAA, 0, 0}));
    else
        scratch.write(c.file, c.bytes);
    // The table is const, so the arguments are built in a copy. The file name comes last, behind
    // any option and its value, as in "unpack -o out.PIC q.PIC".
    std::vector<std::string> args = c.command;
    args.push_back(c.file);
    QmgResult run = run_qmg(scratch, args);
    // Cases that succeed stop here, since a command that works may add files, such as out.PIC, and
    // would fail the directory check below.
    if (c.expected == nullptr) {
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return;
    }
    EXPECT_EQ(run.exit_code, 1);
    // check reports on standard output, the others on standard error.
    std::string report = c.command[0] == "check" ? run.out : run.err;
    // The file name is part of the searched text, so a message that names another file, or none,
    // does not pass.
    EXPECT_NE(report.find(std::string(c.file) + ": " + c.expected), std::string::npos) << report;
    // A refused command leaves the input as the only file: "unpack -o out.PIC" on a picture must
    // not even create an empty out.PIC.
    EXPECT_EQ(names_in(scratch), std::set<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(Files, FileKindTest, ::testing::ValuesIn(KIND_CASES), CaseName());

}  // namespace
