// qmg check: each kind of fault reported at its offset, sound files reported ok.
#include <gtest/gtest.h>

#include <functional>

#include "qmg/qmg_run.h"

namespace {

// A packed picture of two all-zero banks: 62 x (FFh 00h), FEh 00h each
// (bank 0 at 30, bank 1 at 156), the trailer at 282, 482 bytes in all.
Bytes zero_packed() {
    // The length comes first, low byte first: E2h 01h is 01E2h = 482. With the 26 characters of
    // the notice the header is 4 + 26 = 30 bytes, so bank 0 starts at 30.
    Bytes file = {0xE2, 0x01, 0x00, 0x00};
    for (char c : std::string("QUIMP 2.0 QMG packed image")) file.push_back(static_cast<uint8_t>(c));
    for (int bank = 0; bank < 2; ++bank) {
        for (int i = 0; i < 62; ++i) file.insert(file.end(), {0xFF, 0x00});
        file.insert(file.end(), {0xFE, 0x00});
    }
    // Appends the trailer: two banks of 126 bytes end at 30 + 252 = 282, and 200 zero bytes bring
    // the file to 482.
    file.resize(482, 0);
    return file;
}

// Sets file_length to the size, as a writer that got the rest wrong would.
Bytes with_length(Bytes file) {
    // Call it after the last change of size, on a file of at least two bytes. A file cut to 472
    // bytes, 01D8h, gets D8h 01h.
    file[0] = static_cast<uint8_t>(file.size() & 0xFF);
    file[1] = static_cast<uint8_t>(file.size() >> 8);
    return file;
}

struct CheckCase {
    const char *name;
    const char *file_name;
    std::function<Bytes()> make;
    std::string expected;  // the line after "FILE: "; for a fault, its start
};

// Each faulty row starts from a sound file and spoils one thing. Cut or lengthened packed files go
// through with_length, or the length mismatch would be reported at offset 0 first. A cut inside a
// bank is reported where the broken unit starts: 41 bytes keep offset 40, an FFh without its
// second byte. Offsets 154 and 280 hold the closing FEh of each bank; a smaller unit at 154 leaves
// bank 0 unfilled, so decoding reads on and overruns at 156, in bank 1's data.
const CheckCase CHECK_CASES[] = {
    {"sound packed picture", "a.QMG", zero_packed, "ok"},
    {"length field wrong", "a.QMG", [] { Bytes f = zero_packed(); f[0] = 0xE3; return f; },
     "offset 0: file_length says 483 bytes, the file has 482"},
    {"unprintable notice", "a.QMG", [] { Bytes f = zero_packed(); f[11] = 0x07; return f; },
     "offset 11: header_notice has the unprintable byte 07h"},
    {"header cut short", "a.QMG", [] { Bytes f = zero_packed(); f.resize(20); return with_length(f); },
     "offset 20: the file ends inside the 30-byte header"},
    {"empty packed picture", "a.QMG", [] { return Bytes(); }, "offset 0: the file ends inside the 30-byte header"},
    {"file ends in bank 0", "a.QMG", [] { Bytes f = zero_packed(); f.resize(41); return with_length(f); },
     "offset 40: the file ends inside packed bank 0"},
    {"bank 0 unit goes past 8000", "a.QMG", [] { Bytes f = zero_packed(); f[154] = 0xFF; return f; },
     "offset 154: packed bank 0: unit FFh goes past"},
    {"bank 0 a byte short runs into bank 1", "a.QMG", [] { Bytes f = zero_packed(); f[154] = 0xFD; return f; },
     "offset 156: packed bank 0: unit FFh goes past"},
    {"bank 1 unit goes past 8000", "a.QMG", [] { Bytes f = zero_packed(); f[280] = 0xFF; return f; },
     "offset 280: packed bank 1: unit FFh goes past"},
    {"file ends in bank 1", "a.QMG", [] { Bytes f = zero_packed(); f.resize(161); return with_length(f); },
     "offset 160: the file ends inside packed bank 1"},
    {"trailer not zero", "a.QMG", [] { Bytes f = zero_packed(); f[332] = 0x01; return f; },
     "offset 332: trailer byte 01h is not 0"},
    {"trailer short", "a.QMG", [] { Bytes f = zero_packed(); f.resize(472); return with_length(f); },
     "offset 472: the trailer has 190 bytes, not 200"},
    {"bytes behind the trailer", "a.QMG", [] { Bytes f = zero_packed(); f.resize(487, 0); return with_length(f); },
     "offset 482: 5 bytes behind the trailer"},
    {"sound picture", "a.PIC", [] { return test_picture(3); }, "ok"},
    {"picture of exactly what is read", "a.PIC", [] { Bytes p = test_picture(3); p.resize(16384); return p; }, "ok"},
    {"empty picture", "a.PIC", [] { return Bytes(); }, "offset 0: the file is empty"},
    {"no BSAVE mark", "a.PIC", [] { Bytes p = test_picture(3); p[0] = 0x00; return p; },
     "offset 0: byte 00h where a BSAVE header begins with FDh"},
    {"not CGA memory", "a.PIC", [] { Bytes p = test_picture(3); p[2] = 0xB0; return p; },
     "offset 1: BSAVE segment B000h"},
    {"not at offset 0", "a.PIC", [] { Bytes p = test_picture(3); p[3] = 0x10; return p; },
     "offset 3: BSAVE offset 0010h"},
    {"too little memory", "a.PIC", [] { Bytes p = test_picture(3); p[6] = 0x10; return p; },
     "offset 5: BSAVE length 1000h"},
    {"picture one byte short", "a.PIC", [] { Bytes p = test_picture(3); p.resize(16383); return p; },
     "offset 16383: the file ends at byte 16383"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase; without it a failing case would be printed as raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, ReportsTheFirstFaultAtItsOffset) {
    const CheckCase &c = GetParam();
    ScratchDir scratch;
    scratch.write(c.file_name, c.make());
    QmgResult run = run_qmg(scratch, {"check", c.file_name});
    // Only the start of the output is compared, since a row may give just the beginning of its
    // message, such as "offset 1: BSAVE segment B000h".
    std::string prefix = std::string(c.file_name) + ": " + c.expected;
    EXPECT_EQ(run.out.compare(0, prefix.size(), prefix), 0) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    // The status follows from the expected text, so a sound row must say exactly "ok"; anything
    // else counts as a fault and wants 1.
    EXPECT_EQ(run.exit_code, c.expected == "ok" ? 0 : 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, CheckTest, ::testing::ValuesIn(CHECK_CASES), CaseName());

// The missing file stands between the other two to show that the run goes on after it. It is named
// on standard error and gets no line in the report.
TEST(Check, OneLineAFileAndExitOneIfAnyIsBad) {
    ScratchDir scratch;
    scratch.write("good.QMG", zero_packed());
    // Ten zero bytes are wrong twice: too short for the header, and with a length field of 0. The
    // expected line shows that the length is checked first.
    scratch.write("bad.QMG", Bytes(10, 0));
    QmgResult run = run_qmg(scratch, {"check", "good.QMG", "missing.QMG", "bad.QMG"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "good.QMG: ok\nbad.QMG: offset 0: file_length says 0 bytes, the file has 10\n");
    EXPECT_NE(run.err.find("missing.QMG"), std::string::npos) << run.err;
}

}  // namespace
