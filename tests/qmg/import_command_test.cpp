// qmg import as a program: view and import again gives the same packed file; bad images and arguments.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "pack/picture_layout.h"
#include "pictures/dither.h"
#include "qmg/image_files.h"
#include "qmg/qmg_run.h"

namespace {

// One picture to send through pack, view and import. Palette and background go into the drawn
// picture, and also onto the import command line when `choose` is false.
struct RoundTrip {
    const char *what;
    uint8_t palette, background;
    std::vector<std::string> view;  // options of qmg view
    bool choose;                    // import with auto palette and background
};

// Backgrounds unlike the palette's three colours; with auto, combinations whose
// four colours no other combination has.
const RoundTrip round_trips[] = {
    {"palette 0 on black", 0, 0, {}, true},
    {"palette 1 on light blue, scale 2", 1, 9, {"--scale", "2"}, true},
    {"palette 2 on blue, aspect at scale 5", 2, 1, {"--aspect", "--scale", "5"}, true},
    {"palette 3 on dark grey", 3, 8, {}, true},
    {"palette 4 on black, scale 3", 4, 0, {"--scale", "3"}, true},
    {"palette 5 on brown", 5, 6, {}, true},
    {"palette 3 on black, given", 3, 0, {}, false},  // palette 5 on black shares three of its colours
};

// cat.PIC is packed to cat.QMG and shown as cat.png; importing that must write a back.QMG with the
// same bytes. It must hold in every dither mode, since an image made only of the palette's own
// colours leaves nothing to dither.
TEST(ImportCommand, ViewThenImportGivesTheSamePackedFile) {
    for (const RoundTrip &c : round_trips)
        for (const qmg::DitherName &mode : qmg::DITHER_NAMES) {
            const char *dither = mode.name;
            SCOPED_TRACE(::testing::Message() << c.what << ", " << dither);
            ScratchDir scratch;
            // The seed differs for each combination because backgrounds stay below 16: palette 2
            // on background 1 gives 2 * 16 + 1 + 1 = 34.
            scratch.write("cat.PIC", test_picture(c.palette * 16u + c.background + 1, c.palette, c.background));
            ASSERT_EQ(run_qmg(scratch, {"pack", "cat.PIC"}).exit_code, 0);
            std::vector<std::string> view = {"view", "cat.PIC", "-o", "cat.png"};
            view.insert(view.end(), c.view.begin(), c.view.end());
            QmgResult shown = run_qmg(scratch, view);
            ASSERT_EQ(shown.exit_code, 0) << shown.err;
            std::vector<std::string> import = {"import", "cat.png", "-o", "back.PIC", "--qmg", "--dither", dither};
            // Without these options import has to find palette and background from the image
            // alone.
            if (!c.choose)
                import.insert(import.end(), {"--palette", std::to_string(c.palette), "--background",
                                             std::to_string(c.background)});
            QmgResult run = run_qmg(scratch, import);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(scratch.read("back.QMG"), scratch.read("cat.QMG"));
            Bytes picture = scratch.read("back.PIC");
            // Has to stop the test on a wrong size, as the next line reads at fixed offsets. The
            // twelve characters fill 8007 to 8018, just ahead of the palette byte at 8019 and the
            // background byte at 8020.
            ASSERT_EQ(picture.size(), 16391u);
            EXPECT_EQ(std::string(picture.begin() + 8007, picture.begin() + 8019), "PCPaint V1.0");
        }
}

// One run gets nine names of which only good.png can be imported. It stands third, so the run must
// go on after a failure, and each bad file must be reported with its own reason.
TEST(ImportCommand, BadImagesAreNamedAndLeaveNothingBehind) {
    ScratchDir scratch;
    test::write_png(scratch.path("good.png"), 64, 48, test::plain_image(64, 48, {0x55, 0xFF, 0xFF}));
    Bytes png = scratch.read("good.png");
    // Half a PNG still has its signature, so it is reported as an unreadable PNG, while notes.png
    // below is not taken for an image at all.
    scratch.write("cut.png", Bytes(png.begin(), png.begin() + long(png.size()) / 2));
    scratch.write("notes.png", {'n', 'o', 't', 'e', 's', '\n'});
    scratch.write("empty.jpg", {});
    scratch.write("none.png", test::png_header(0, 0));
    // At four bytes a pixel this would need 40 billion bytes, so the size has to be refused from
    // the header; there is no pixel data behind it.
    scratch.write("huge.png", test::png_header(100000, 100000));
    std::filesystem::create_directory(scratch.dir / "folder.png");
    // A FIFO nobody writes to: opening it must not wait for a writer.
    ASSERT_EQ(mkfifo(scratch.path("pipe.jpg").c_str(), 0600), 0);
    QmgResult run = run_qmg(scratch, {"import", "--qmg", "cut.png", "notes.png", "good.png", "missing.png",
                                      "empty.jpg", "folder.png", "pipe.jpg", "none.png", "huge.png"});
    EXPECT_EQ(run.exit_code, 1);
    for (const char *bad : {"cut.png: not a readable PNG", "notes.png: not a PNG or JPEG image",
                            "missing.png: cannot be opened: No such file", "empty.jpg: not a PNG or JPEG image",
                            "folder.png: is a directory", "pipe.jpg: not a regular file", "none.png: not a readable PNG",
                            "huge.png: the image is too large: 100000x100000"})
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("imported 1 of 9 files, 8 failed"), std::string::npos) << run.err;
    // Eight inputs, as missing.png was never made, plus the two outputs of good.png. No failed
    // import may leave a .PIC or .QMG, not even a partial one.
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"good.png", "cut.png", "notes.png", "empty.jpg", "folder.png",
                                                        "pipe.jpg", "none.png", "huge.png", "good.PIC", "good.QMG"}));
}

// Both outputs count: in the second row cat.x is harmless, but the packed file that --qmg adds
// would be called cat.QMG, which is the input.
TEST(ImportCommand, NeverWritesOverTheImage) {
    struct Row {
        const char *image;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"cat.png", {"-o", "cat.png"}},
        {"cat.QMG", {"-o", "cat.x", "--qmg"}},  // a PNG under the name of cat.x's packed picture
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.image);
        ScratchDir scratch;
        test::write_png(scratch.path(row.image), 32, 24, test::plain_image(32, 24, {0xAA, 0, 0}));
        Bytes image = scratch.read(row.image);
        std::vector<std::string> args = {"import", row.image};
        args.insert(args.end(), row.options.begin(), row.options.end());
        QmgResult run = run_qmg(scratch, args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("would replace the input itself"), std::string::npos) << run.err;
        EXPECT_EQ(scratch.read(row.image), image);
        // Also shows that the clash is found before anything is written, since cat.x must not
        // exist either.
        EXPECT_EQ(names_in(scratch), std::set<std::string>{row.image});
    }
}

// Each image gets a line with what was chosen for it, and the summary follows them all.
TEST(ImportCommand, SeveralImagesReportEachThenTheSummary) {
    ScratchDir scratch;
    const char *names[] = {"red", "green", "blue"};
    const qmg::Rgb8 colours[] = {{0xAA, 0, 0}, {0, 0xAA, 0}, {0, 0, 0xAA}};
    std::vector<std::string> args = {"import", "-j", "3"};
    for (int i = 0; i < 3; ++i) {
        test::write_png(scratch.path(std::string(names[i]) + ".png"), 32, 24, test::plain_image(32, 24, colours[i]));
        args.push_back(std::string(names[i]) + ".png");
    }
    // Both streams go into one, so the test sees the order of all lines, including the summary's
    // place at the end.
    QmgResult run = run_qmg_redirected(scratch, args, "2>&1");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::vector<std::string> lines;
    // Collects only lines that end in a newline; a tail without one would be dropped.
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << run.out;
    // Three jobs may finish in any order, so the first three lines are compared as a set and only
    // the summary has a fixed place.
    std::set<std::string> reported(lines.begin(), lines.begin() + 3), expected;
    for (const char *name : names) {
        // The expected line is built from the palette and background bytes in the written file, so
        // the report must agree with the file, whichever colours were chosen.
        Bytes picture = scratch.read(std::string(name) + ".PIC");
        expected.insert(std::string(name) + ".png: " + name + ".PIC (palette " + std::to_string(picture[8019]) +
                        ", background " + std::to_string(picture[8020]) + ")");
    }
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(lines[3].rfind("imported 3 of 3 files, 0 failed", 0), 0u) << run.out;
}

// A gradient, so that the image needs the search and the dither.
std::vector<uint8_t> gradient(int w, int h, int blue) {
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &rgba[(std::size_t(y) * w + x) * 4];
            // x stays below w, so red stops short of 255: at width 100 the last column has 255 *
            // 99 / 100 = 252. Green does the same by height. Blue wraps at 256, so the 280 of the
            // eighth image becomes 24, still unlike the other seven.
            p[0] = uint8_t(255 * x / w), p[1] = uint8_t(255 * y / h), p[2] = uint8_t(blue), p[3] = 255;
        }
    return rgba;
}

// Many images go one to a thread; one image is scaled and searched on several.
TEST(ImportCommand, OneThreadAndEightGiveTheSameFiles) {
    for (int images : {8, 1}) {
        SCOPED_TRACE(::testing::Message() << images << " images");
        ScratchDir one, eight;
        std::vector<std::string> args = {"import", "--qmg"};
        for (int i = 0; i < images; ++i) {
            std::string name = "p" + std::to_string(i) + ".png";
            // The eight images grow from 100x80 to 359x241, so the jobs differ in size; the single
            // one, at 1100x700, is larger than the picture and has to be scaled down.
            int w = images == 1 ? 1100 : 100 + 37 * i, h = images == 1 ? 700 : 80 + 23 * i;
            test::write_png(one.path(name), w, h, gradient(w, h, 40 * i));
            test::write_png(eight.path(name), w, h, gradient(w, h, 40 * i));
            args.push_back(name);
        }
        expect_same_files_on_one_and_eight_threads(one, eight, args);
    }
}

// Status 2 is for a command line that cannot be used, 1 for files that failed. No a.png is ever
// made, and a missing image gives 1, so a 2 shows that the arguments were refused first.
TEST(ImportCommand, BadArgumentsExitTwoNamingThem) {
    struct Row {
        std::vector<std::string> args;
        std::string named;
    };
    // Palette 6 and background 16 are each one past the last valid number. The -j row expects the
    // long name, --jobs, in the message.
    const Row rows[] = {
        {{"import"}, "IMAGE"},
        {{"import", "--palette", "6", "a.png"}, "--palette"},
        {{"import", "--palette", "best", "a.png"}, "--palette"},
        {{"import", "--background", "16", "a.png"}, "--background"},
        {{"import", "--dither", "atkinson", "a.png"}, "--dither"},
        {{"import", "--fit", "--fill", "a.png"}, "--fill"},
        {{"import", "-o", "x.PIC", "a.png", "b.png"}, "-o"},
        {{"import", "-j", "0", "a.png"}, "--jobs"},
    };
    ScratchDir scratch;
    for (const Row &row : rows) {
        // The first row has no args[1], so its trace falls back to the command's name.
        SCOPED_TRACE(row.args.size() > 1 ? row.args[1] : row.args[0]);
        QmgResult run = run_qmg(scratch, row.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(row.named), std::string::npos) << run.err;
    }
    // All rows share one directory, so this single check covers them all; x.PIC in particular must
    // not appear.
    EXPECT_TRUE(names_in(scratch).empty());
}

}  // namespace
