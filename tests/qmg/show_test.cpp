// qmg show: the picture drawn in half blocks in a real terminal's colours, and not where there is none.
#include <gtest/gtest.h>

#include "qmg/qmg_run.h"

namespace {

// Four bands of colours 0-3 across the top half, the same bands the other way round below.
Bytes band_picture() {
    // Seed 0 leaves all pixels zero, so the loop below decides the whole image. Palette 4 and
    // background 1 must stay in step with BAND_RGB.
    Bytes picture = test_picture(0, 4, 1);  // colours: blue, light green, light red, yellow
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; x += 4) {
            // A band is 80 pixels wide, so x / 80 runs from 0 to 3. One byte holds four pixels,
            // hence the step of 4 in x.
            int colour = y < 100 ? x / 80 : 3 - x / 80;
            // Even lines fill the first bank behind the 7-byte header and odd lines the one 8192
            // bytes later, at 80 bytes a line. Multiplying by 0x55 copies the two-bit colour into
            // all four pixels: y = 101, x = 80 is colour 2, so 0xAA goes to byte 12219. The
            // palette bytes at 8019 and 8020 lie between the banks and keep their values.
            picture[7 + (y % 2) * 8192 + (y / 2) * 80 + x / 4] = static_cast<uint8_t>(colour * 0x55);
        }
    return picture;
}

// Indexed by colour number. The lower half of the picture is mirrored, so the tests look it up
// with 3 - band.
const e2e::Rgb BAND_RGB[4] = {{0x00, 0x00, 0xAA}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}};

// Runs in the scratch directory, so tests can give bare file names. The environment and the
// terminal size stay at the harness's defaults until a test changes them.
e2e::PtyOptions show_options(const ScratchDir &scratch, std::vector<std::string> args) {
    e2e::PtyOptions options;
    options.program = QMG_PROGRAM;
    options.args = std::move(args);
    options.directory = scratch.dir.string();
    return options;
}

// Each cell shows two pixel rows, so 24 rows are 48 pixels high and 48 * 4 / 3 = 64 wide, which
// makes a band 16 columns.
TEST(Show, TruecolourHalfBlocksFillTheTerminalAtFourToThree) {
    ScratchDir scratch;
    scratch.write("bands.PIC", band_picture());
    e2e::PtyOptions options = show_options(scratch, {"show", "bands.PIC"});
    options.env["COLORTERM"] = "truecolor";
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 0);
    const e2e::VtermScreen &screen = session.screen();
    // 24 rows for the picture leave 64 columns at 4:3; the 25th row is for the prompt.
    EXPECT_EQ(screen.cell(0, 63).text, "\u2580");
    // The first column past the picture must be blank, or the picture is too wide.
    EXPECT_EQ(screen.cell(0, 64).text, " ");
    EXPECT_EQ(screen.cell(23, 0).text, "\u2580");
    for (int band = 0; band < 4; ++band) {
        // The middle of the band (columns 8, 24, 40, 56), away from edges where scaling could mix
        // two colours.
        int column = 16 * band + 8;
        SCOPED_TRACE("band " + std::to_string(band));
        // The top half is 24 pixel rows, exactly cells 0 to 11, so both halves of these cells have
        // one colour.
        for (int row : {0, 5, 11}) {
            // In an upper half block the foreground is the upper pixel and the background the
            // lower one.
            EXPECT_EQ(screen.cell(row, column).fg.rgb(), BAND_RGB[band]) << row;
            EXPECT_EQ(screen.cell(row, column).bg.rgb(), BAND_RGB[band]) << row;
        }
        for (int row : {12, 18, 23}) {
            EXPECT_EQ(screen.cell(row, column).fg.rgb(), BAND_RGB[3 - band]) << row;
            EXPECT_EQ(screen.cell(row, column).bg.rgb(), BAND_RGB[3 - band]) << row;
        }
    }
}

// An odd number of picture rows puts the border between the halves inside a cell, which the 24-row
// layout cannot do.
TEST(Show, TheMiddleCellSplitsTheTwoHalves) {
    ScratchDir scratch;
    scratch.write("bands.PIC", band_picture());
    e2e::PtyOptions options = show_options(scratch, {"show", "bands.PIC"});
    options.env["COLORTERM"] = "truecolor";
    options.rows = 24;  // 23 rows, 46 pixel rows, for the picture: 61 columns at 4:3
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    const e2e::VtermScreen &screen = session.screen();
    EXPECT_EQ(screen.cell(0, 60).text, "\u2580");
    EXPECT_EQ(screen.cell(0, 61).text, " ");
    // Pixel rows 22 and 23 share row 11: the last of the top half and the first of the bottom.
    EXPECT_EQ(screen.cell(11, 5).fg.rgb(), BAND_RGB[0]);
    // Column 5 is in the leftmost band, which is colour 0 above the border and colour 3 below it.
    EXPECT_EQ(screen.cell(11, 5).bg.rgb(), BAND_RGB[3]);
    EXPECT_EQ(screen.cell(22, 5).text, "\u2580");
    EXPECT_EQ(screen.cell(23, 5).text, " ");
}

TEST(Show, TwoHundredFiftySixColoursByTheSameDetectionAsQuimp) {
    ScratchDir scratch;
    scratch.write("bands.PIC", band_picture());
    e2e::PtySession session(show_options(scratch, {"show", "bands.PIC"}));  // xterm-256color, no COLORTERM
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    const e2e::Cell cell = session.screen().cell(0, 8);
    EXPECT_EQ(cell.fg.kind, e2e::Colour::indexed);
    // Indexes 0 to 15 are the basic colours that terminals let users redefine; from 16 on they are
    // the fixed cube and greys.
    EXPECT_GE(cell.fg.index, 16);
}

TEST(Show, NoColourShowsLightPixelsAsBlocks) {
    ScratchDir scratch;
    scratch.write("bands.PIC", band_picture());
    e2e::PtyOptions options = show_options(scratch, {"show", "bands.PIC"});
    options.env["NO_COLOR"] = "1";
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    const e2e::VtermScreen &screen = session.screen();
    EXPECT_EQ(screen.cell(0, 8).text, " ");  // dark blue
    // Column 56 is in the fourth band. Both of its pixels are light, so the cell is a full block
    // and not a half.
    EXPECT_EQ(screen.cell(0, 56).text, "\u2588");  // yellow
    EXPECT_EQ(screen.cell(0, 8).fg.kind, e2e::Colour::standard);
}

TEST(Show, RefusesOutputThatIsNoTerminalUnlessForced) {
    ScratchDir scratch;
    scratch.write("bands.PIC", band_picture());
    QmgResult refused = run_qmg(scratch, {"show", "bands.PIC"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("not a terminal"), std::string::npos) << refused.err;
    // The refusal must come before any drawing, so that a redirected file stays empty.
    EXPECT_EQ(refused.out, "");

    QmgResult forced = run_qmg(scratch, {"show", "--force", "bands.PIC"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    // There is no screen to ask here, so the raw output is searched for the half block's UTF-8
    // bytes.
    EXPECT_NE(forced.out.find("\u2580"), std::string::npos);
}

TEST(Show, AMissingFileIsNamed) {
    ScratchDir scratch;
    e2e::PtyOptions options = show_options(scratch, {"show", "gone.QMG"});
    // Keeps the error text apart from the screen, so it can be searched whole, with no line
    // wrapping.
    options.capture_stderr = true;
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 1);
    EXPECT_NE(session.stderr_text().find("gone.QMG"), std::string::npos) << session.stderr_text();
}

}  // namespace
