// Tests of the packed picture file assembled from a picture: the worked examples and which bytes matter.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/pictures.h"
#include "pack/byte_run.h"
#include "pack/picture_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks pack_picture byte for byte against files built by hand, and by decoding its output again
// with unpack_runs. The file they describe is four header bytes, the notice, the packed bank 0,
// the packed bank 1 directly behind it, and a trailer of zeros. Most tests go through pack(),
// which also checks for writes past the buffer and for a wrong stored length. Changing single
// bytes of a blank picture shows which of them reach the file.
constexpr uint8_t GUARD = 0xE5;
constexpr std::size_t GUARD_SIZE = 32;

// Packs a picture into a buffer of exactly PACKED_FILE_MAX bytes, filled with
// a guard so that a missing trailer shows, and returns the file's bytes.
Bytes pack(const Bytes &picture) {
    Bytes packed(PACKED_FILE_MAX + GUARD_SIZE, GUARD);
    uint16_t length = pack_picture(picture.data(), packed.data());
    for (std::size_t i = PACKED_FILE_MAX; i < packed.size(); ++i)
        EXPECT_EQ(packed[i], GUARD) << "written beyond the buffer at " << i;
    EXPECT_LE(length, PACKED_FILE_MAX);
    // The length stored in the header must agree with the one returned.
    EXPECT_EQ(packed_file_length(packed.data()), length);
    packed.resize(length);
    return packed;
}

Bytes blank_picture() { return Bytes(PICTURE_READ_SIZE, 0); }

Bytes notice_bytes() { return Bytes(header_notice, header_notice + HEADER_NOTICE_SIZE); }

// A control byte with the top bit set repeats the next byte as often as its low seven bits say: 62
// runs of 127 and one of 126 make 8000, in 126 bytes.
Bytes runs_of_8000(uint8_t value) {
    Bytes out;
    for (int i = 0; i < 62; ++i) out.insert(out.end(), {0xFF, value});
    out.insert(out.end(), {0xFE, value});
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HeaderNotice, HasTwentySixPrintableCharacters) {
    // Equality also shows that the text has no null inside and ends right after the counted
    // characters.
    EXPECT_EQ(std::strlen(header_notice), std::size_t(HEADER_NOTICE_SIZE));
    for (int i = 0; i < HEADER_NOTICE_SIZE; ++i)
        EXPECT_TRUE(std::isprint(uint8_t(header_notice[i]))) << "at " << i;
}

TEST(PackPicture, AllZeroPictureGivesThe482BytesOfTheFirstExample) {
    // The length 482 is 0x01E2, stored low byte first. It adds up as 4 + 26 + 126 + 126 + 200.
    Bytes expected = cat({{0xE2, 0x01, 0x00, 0x00}, notice_bytes(), runs_of_8000(0), runs_of_8000(0),
                          Bytes(TRAILER_SIZE, 0)});
    ASSERT_EQ(expected.size(), 482u);
    EXPECT_EQ(pack(blank_picture()), expected);
}

TEST(PackPicture, SecondExampleByteForByte) {
    Bytes picture = second_worked_example();

    // A control byte without the top bit counts bytes to copy, here three. The runs cover the
    // other 7997: 62 * 127 + 123.
    Bytes bank0 = {0x03, 0x01, 0x02, 0x03};
    for (int i = 0; i < 62; ++i) bank0.insert(bank0.end(), {0xFF, 0x00});
    bank0.insert(bank0.end(), {0xFB, 0x00});
    Bytes expected = cat({{0xE6, 0x01, 0x05, 0x01}, notice_bytes(), bank0, runs_of_8000(0xAA),
                          Bytes(TRAILER_SIZE, 0)});
    ASSERT_EQ(expected.size(), 486u);
    EXPECT_EQ(pack(picture), expected);
}

TEST(PackPicture, BytesOutsideTheBanksAndTheTailLeaveTheFileUnchanged) {
    const Bytes reference = pack(blank_picture());
    // The nearest neighbours of the used ranges, 7 to 8006, 8019 to 8020 and 8199 to 16198, along
    // with the first and last byte of the picture.
    const int offsets[] = {0, 6, 8007, 8018, 8021, 8198, 16199, 16383};
    for (int offset : offsets) {
        SCOPED_TRACE(offset);
        Bytes picture = blank_picture();
        picture[std::size_t(offset)] = 0x5A;
        EXPECT_EQ(pack(picture), reference);
    }
}

TEST(PackPicture, TailBytesChangeOnlyTheirHeaderBytes) {
    const Bytes reference = pack(blank_picture());
    struct Case {
        int picture_offset;
        std::size_t header_byte;
    };
    // Picture bytes 8019 and 8020 go unpacked into header bytes 2 and 3.
    const Case cases[] = {{8019, 2}, {8020, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture_offset);
        Bytes picture = blank_picture();
        picture[std::size_t(c.picture_offset)] = 0x9C;
        Bytes expected = reference;
        expected[c.header_byte] = 0x9C;
        EXPECT_EQ(pack(picture), expected);
    }
}

TEST(PackPicture, BankEdgesBelongToTheirBanks) {
    // The first and last byte of each bank, and the bytes just outside them.
    const Bytes reference = pack(blank_picture());
    // The counterpart of the offsets outside: one step inward at each edge must change the file.
    const int inside[] = {7, 8006, 8199, 16198};
    for (int offset : inside) {
        SCOPED_TRACE(offset);
        Bytes picture = blank_picture();
        picture[std::size_t(offset)] = 0x5A;
        EXPECT_NE(pack(picture), reference);
    }
}

// Fine alternating patterns make both banks as large as they can be.
Bytes largest_picture() {
    Bytes picture = blank_picture();
    for (int bank : {BANK0_OFFSET, BANK1_OFFSET}) {
        uint8_t *b = picture.data() + bank;
        b[0] = 0x11;
        // 1 + 3 * 2666 + 1 fills the 8000 bytes. Each bank packs to 10667 bytes, and 30 + 2 *
        // 10667 + 200 is 21564.
        for (int i = 0; i < 2666; ++i) {
            b[1 + 3 * i] = 0xAA;
            b[2 + 3 * i] = 0xAA;
            b[3 + 3 * i] = 0x55;
        }
        b[BANK_SIZE - 1] = 0xAA;
    }
    return picture;
}

// A reader's walk through the file: bank 0, then bank 1 right behind it.
void expect_banks_decode(const Bytes &file, const Bytes &picture) {
    Bytes bank(BANK_SIZE);
    int16_t at = PACKED_HEADER_SIZE;
    for (int offset : {BANK0_OFFSET, BANK1_OFFSET}) {
        SCOPED_TRACE(offset);
        int16_t consumed = 0;
        // The decoder is offered the rest of the file, since a bank stores no length of its own.
        // It has to stop at BANK_SIZE bytes of output, and `consumed` tells where the next bank
        // starts.
        ASSERT_EQ(unpack_runs(file.data() + at, int16_t(file.size() - std::size_t(at)), bank.data(), BANK_SIZE,
                              &consumed),
                  RUNS_OK);
        EXPECT_TRUE(std::equal(bank.begin(), bank.end(), picture.begin() + offset));
        at = int16_t(at + consumed);
    }
    EXPECT_EQ(std::size_t(at) + TRAILER_SIZE, file.size()) << "bank 1 ends at the first trailer byte";
    EXPECT_EQ(Bytes(file.begin() + at, file.end()), Bytes(TRAILER_SIZE, 0));
}

TEST(PackPicture, LargestFileIsWrittenWholeAndDecodes) {
    Bytes picture = largest_picture();
    Bytes file = pack(picture);
    EXPECT_EQ(file.size(), std::size_t(PACKED_FILE_MAX));
    EXPECT_EQ(PACKED_FILE_MAX, 21564);
    expect_banks_decode(file, picture);
}

TEST(PackPicture, BanksDecodeBackToThePicture) {
    // A fixed seed gives the same picture on every run.
    std::mt19937 random(7);
    Bytes picture = blank_picture();
    // Two times out of three a byte repeats the one before it, otherwise it is a new value from 0
    // to 3, which mixes runs with single bytes.
    for (std::size_t i = 1; i < picture.size(); ++i)
        picture[i] = random() % 3 ? picture[i - 1] : uint8_t(random() % 4);
    expect_banks_decode(pack(picture), picture);
    expect_banks_decode(pack(blank_picture()), blank_picture());
}

TEST(PackPicture, TrailerIsZeroWhateverTheBufferHeldBefore) {
    // A long file first, then a short one into the same buffer.
    Bytes packed(PACKED_FILE_MAX, GUARD);
    pack_picture(largest_picture().data(), packed.data());
    uint16_t length = pack_picture(blank_picture().data(), packed.data());
    ASSERT_EQ(length, PACKED_FILE_MIN);
    // The short file's trailer covers bytes 282 to 481, where the long file had packed data of
    // bank 0, so zeros there must have been written by the second call.
    EXPECT_EQ(Bytes(packed.begin() + length - TRAILER_SIZE, packed.begin() + length), Bytes(TRAILER_SIZE, 0));
}

}  // namespace
