// qmg pack and unpack: the bytes build/quimp writes, failures kept apart, and the way back.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/pictures.h"
#include "pack/picture_layout.h"
#include "qmg/qmg_run.h"

namespace {

// What build/quimp writes for `picture`, typed in as `name`.
Bytes quimp_packs(const Bytes &picture) {
    // Runs the real program in a pseudo-terminal, in a scratch folder of its own, and answers its
    // prompt as a user would. The checks are EXPECT and not ASSERT, since a fatal assertion cannot
    // be used in a function that returns a value.
    ScratchDir scratch;
    scratch.write("cat.pic", picture);
    e2e::PtyOptions options;
    options.program = QUIMP_PROGRAM;
    options.directory = scratch.dir.string();
    e2e::PtySession session(options);
    EXPECT_TRUE(session.started()) << session.error();
    EXPECT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
    // Sent only after the prompt has shown, so that the name is not typed before the program asks
    // for it; \r is the Enter key.
    session.send("cat.pic\r");
    EXPECT_TRUE(session.wait_exit()) << session.screen().dump();
    EXPECT_EQ(session.exit_code(), 0) << session.screen().dump();
    return scratch.read("cat.QMG");
}

// The largest packed banks: 4 bytes for each 3 of a fine pattern.
Bytes fine_pattern() {
    Bytes picture = test_picture(0);
    // The two banks of 8000 bytes start at 7 and 8199. One byte, 2666 groups of three and a last
    // byte fill each exactly: 1 + 7998 + 1 = 8000.
    for (std::size_t bank : {7u, 8199u}) {
        picture[bank] = 0x11;
        for (int i = 0; i < 2666; ++i) {
            picture[bank + 1 + 3 * i] = 0xAA;
            picture[bank + 2 + 3 * i] = 0xAA;
            picture[bank + 3 + 3 * i] = 0x55;
        }
        picture[bank + 7999] = 0xAA;
    }
    return picture;
}

struct PictureCase {
    const char *name;
    Bytes picture;
};

std::vector<PictureCase> varied_pictures() {
    Bytes with_gap = test_picture(11, 3, 9);
    // These 12 bytes lie directly behind the first bank, which ends at 8006. Packing drops them,
    // so this picture shows that their content does not disturb the result.
    for (std::size_t i = 8007; i < 8019; ++i) with_gap[i] = 'P';  // what the gap held is not kept
    return {
        {"all zero", test_picture(0, 0, 0)},
        {"second worked example", second_worked_example()},
        {"noise and runs", test_picture(1, 5, 0)},
        {"other noise", test_picture(2024, 2, 14)},
        {"largest banks", fine_pattern()},
        {"signature in the gap", with_gap},
    };
}

// The expected bytes for most tests below, made by calling the packer directly and not through the
// command.
Bytes packed(const Bytes &picture) {
    Bytes out(PACKED_FILE_MAX);
    out.resize(pack_picture(picture.data(), out.data()));
    return out;
}

TEST(Pack, GivesTheBytesQuimpWrites) {
    for (const PictureCase &c : varied_pictures()) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        scratch.write("cat.pic", c.picture);
        QmgResult run = run_qmg(scratch, {"pack", "cat.pic"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(scratch.read("cat.QMG"), quimp_packs(c.picture));
    }
}

TEST(Pack, OneThreadAndEightGiveTheSameFiles) {
    ScratchDir one, eight;
    std::vector<std::string> args = {"pack"};
    for (uint32_t i = 0; i < 40; ++i) {
        std::string name = "p" + std::to_string(i) + ".PIC";
        // Both folders get the same pictures, so any difference between the outputs can come only
        // from the number of threads.
        one.write(name, test_picture(i, static_cast<uint8_t>(i % 7), static_cast<uint8_t>(i)));
        eight.write(name, test_picture(i, static_cast<uint8_t>(i % 7), static_cast<uint8_t>(i)));
        args.push_back(name);
    }
    expect_same_files_on_one_and_eight_threads(one, eight, args);
}

TEST(Pack, AFailingFileIsReportedAndTheOthersArePacked) {
    ScratchDir scratch;
    scratch.write("good1.PIC", test_picture(1));
    scratch.write("good2.PIC", test_picture(2));
    // One byte less than 16 KiB, so it cannot hold the 16384 bytes that follow the header of a
    // full picture.
    scratch.write("short.PIC", Bytes(16383, 0));
    std::filesystem::create_directory(scratch.dir / "folder.PIC");
    scratch.write("blocked.PIC", test_picture(3));
    std::filesystem::create_directory(scratch.dir / "blocked.QMG");  // the output's name is taken
    // good2.PIC comes after the four bad names, so it is packed only if a failure does not stop
    // the run.
    QmgResult run = run_qmg(scratch, {"pack", "good1.PIC", "short.PIC", "missing.PIC", "folder.PIC", "blocked.PIC",
                                      "good2.PIC"});
    EXPECT_EQ(run.exit_code, 1);
    for (const char *bad : {"short.PIC: too short", "missing.PIC: No such file", "folder.PIC: is a directory",
                            "blocked.PIC: blocked.QMG: cannot be written"})
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("packed 2 of 6 files, 4 failed"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.read("good1.QMG"), packed(test_picture(1)));
    EXPECT_EQ(scratch.read("good2.QMG"), packed(test_picture(2)));
    // Nothing else: no packed file for the failures, no temporary file left.
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"good1.PIC", "good2.PIC", "short.PIC", "folder.PIC",
                                                        "blocked.PIC", "blocked.QMG", "good1.QMG", "good2.QMG"}));
    // The directory in the way must not be removed or replaced to make room for the output.
    EXPECT_TRUE(std::filesystem::is_directory(scratch.dir / "blocked.QMG"));
}

TEST(Pack, ShowsABarOnATerminal) {
    ScratchDir scratch;
    scratch.write("a.PIC", test_picture(1));
    scratch.write("b.PIC", test_picture(2));
    // Started in a pseudo-terminal because the bar is meant for a terminal; the list has a missing
    // file so that an error message has to share the screen with the bar.
    e2e::PtyOptions options;
    options.program = QMG_PROGRAM;
    options.args = {"pack", "a.PIC", "b.PIC", "missing.PIC"};
    options.directory = scratch.dir.string();
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 1);
    // The bar as it starts and as it ends, then the bar taken away for the summary.
    for (const char *part : {"0/3", "3/3", "/s", "left", "\r\x1b[K"})
        EXPECT_NE(session.output().find(part), std::string::npos) << part << " in " << session.output();
    // output() is the raw stream, where the erased bar can still be found; screen() is what is
    // left for the user to see. So 3/3 has to be in the first and absent from the second. The bar
    // counts the missing file as well, or it would end at 2/3.
    EXPECT_TRUE(session.screen().contains("qmg pack: missing.PIC: No such file or directory"))
        << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("packed 2 of 3 files, 1 failed")) << session.screen().dump();
    EXPECT_FALSE(session.screen().contains("3/3")) << session.screen().dump();
}

TEST(Pack, ReplacesAnOlderPackedFile) {
    ScratchDir scratch;
    scratch.write("cat.PIC", test_picture(9));
    // Longer than any packed picture: at 4 bytes for each 3, two banks of 8000 come to about
    // 21,300. If the old file were overwritten without being cut, bytes of 0xEE would remain at
    // the end.
    scratch.write("cat.QMG", Bytes(30000, 0xEE));
    ASSERT_EQ(run_qmg(scratch, {"pack", "cat.PIC"}).exit_code, 0);
    EXPECT_EQ(scratch.read("cat.QMG"), packed(test_picture(9)));
}

TEST(Pack, TwoPicturesOfOnePackedNameAreNotRacedForIt) {
    ScratchDir scratch;
    scratch.write("cat.pic", test_picture(1));
    scratch.write("cat.PIC", test_picture(2));
    // The two names differ only in case and both lead to cat.QMG, so the file system has to tell
    // case apart. The first one named wins, whichever thread would have finished first.
    QmgResult run = run_qmg(scratch, {"pack", "cat.pic", "cat.PIC", "-j", "8"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cat.PIC: cat.QMG is already the packed file of cat.pic"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.read("cat.QMG"), packed(test_picture(1)));
}

TEST(Unpack, PacksAgainToTheSameBytes) {
    for (const PictureCase &c : varied_pictures()) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        Bytes original = packed(c.picture);
        scratch.write("cat.QMG", original);
        QmgResult run = run_qmg(scratch, {"unpack", "cat.QMG"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        Bytes picture = scratch.read("cat.PIC");
        // 7 header bytes and 16384 of data. The last two header bytes checked below, low byte
        // first, are 0x4000, the same 16384.
        ASSERT_EQ(picture.size(), 16391u);
        EXPECT_EQ(Bytes(picture.begin(), picture.begin() + 7), (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
        // PC Paint's signature, as a paint program writes it.
        EXPECT_EQ(std::string(picture.begin() + 8007, picture.begin() + 8019), "PCPaint V1.0");
        // Outside the banks, the signature and the tail bytes, only zeros.
        for (std::size_t i = 7; i < picture.size(); ++i) {
            // Up to 8020 come the header, the first bank, the 12 signature bytes and two tail
            // bytes; the second bank is 8199 to 16198. That leaves 8021 to 8198 and 16199 to 16390
            // to be zero.
            bool kept = i < 8021 || (i >= 8199 && i < 16199);
            if (!kept) ASSERT_EQ(picture[i], 0) << "at " << i;
        }
        EXPECT_EQ(packed(picture), original);
    }
}

// More than a batch of files: the second batch is made while the first is written.
TEST(ViewAndUnpack, OneThreadAndEightGiveTheSameFilesForMoreThanABatch) {
    // Has to stay above the size of a batch, or the overlap of making one and writing another is
    // not tested.
    constexpr uint32_t FILES = 1001;
    ScratchDir one, eight;
    std::vector<std::string> view = {"view"}, unpack = {"unpack"};
    for (uint32_t i = 0; i < FILES; ++i) {
        Bytes picture = test_picture(i + 1, static_cast<uint8_t>(i % 6), static_cast<uint8_t>(i % 16));
        for (const ScratchDir *scratch : {&one, &eight}) {
            scratch->write("p" + std::to_string(i) + ".PIC", picture);
            scratch->write("q" + std::to_string(i) + ".QMG", packed(picture));
        }
        view.push_back("p" + std::to_string(i) + ".PIC");
        unpack.push_back("q" + std::to_string(i) + ".QMG");
    }
    expect_same_files_on_one_and_eight_threads(one, eight, view);
    expect_same_files_on_one_and_eight_threads(one, eight, unpack);
    // Four files for each number: the picture and its PNG from view, the packed file and its
    // picture from unpack, 4004 in all.
    EXPECT_EQ(names_in(eight).size(), 4 * FILES);
    // The first and the last file, so that the first batch and the final one are both looked into.
    for (uint32_t i : {0u, FILES - 1}) {
        std::string name = "q" + std::to_string(i) + ".";
        EXPECT_EQ(packed(eight.read(name + "PIC")), eight.read(name + "QMG")) << name;
    }
}

TEST(Unpack, NeverReplacesAPictureUnasked) {
    ScratchDir scratch;
    scratch.write("cat.QMG", packed(test_picture(3)));
    scratch.write("cat.PIC", Bytes(5, 0x42));
    QmgResult run = run_qmg(scratch, {"unpack", "cat.QMG"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cat.PIC exists"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.read("cat.PIC"), Bytes(5, 0x42));

    ASSERT_EQ(run_qmg(scratch, {"unpack", "--force", "cat.QMG", "-o", "cat.PIC"}).exit_code, 0);
    // Compared in packed form because packing does not keep the gap between the banks, so the
    // unpacked file need not equal the original picture byte for byte.
    EXPECT_EQ(packed(scratch.read("cat.PIC")), packed(test_picture(3)));
}

TEST(Unpack, ABrokenPackedPictureWritesNothing) {
    ScratchDir scratch;
    Bytes broken = packed(test_picture(3));
    // Cut to 100 bytes, so the data ends in the middle of the picture and the fault is found only
    // while unpacking.
    broken.resize(100);
    scratch.write("cat.QMG", broken);
    QmgResult run = run_qmg(scratch, {"unpack", "cat.QMG"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cat.QMG: offset"), std::string::npos) << run.err;
    // Not even a partly unpacked picture may be left behind.
    EXPECT_FALSE(scratch.exists("cat.PIC"));
}

}  // namespace
