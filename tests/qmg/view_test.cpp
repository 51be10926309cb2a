// qmg view: every pixel of the PNG against the picture's bytes and its four colours.
#include <png.h>

#include <gtest/gtest.h>

#include "pack/picture_layout.h"
#include "qmg/qmg_run.h"

namespace {

// Checks the PNG that qmg view writes against colours worked out here from the picture's own
// bytes. A table case makes a picture, stores it plain or packed, runs qmg on it in a scratch
// directory and decodes the result to RGB with libpng. Each PNG pixel is then traced back to a
// picture pixel, whose two-bit number selects a CGA colour through the case's list. Two further
// tests cover the name of the output and a run in which some of the files fail.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// The 16 CGA colours, and colours 1-3 of each palette as their numbers.
const Rgb CGA[16] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
                     {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
                     {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                     {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// The expected colours are written out, not computed from the palette byte, so the table is a
// check of its own. Entry 0 is the background; the other three come from the palette.
struct ViewCase {
    const char *name;
    uint8_t palette, background;
    std::vector<int> colours;  // CGA numbers of colours 0-3
    int scale;
    bool aspect;
    bool packed;  // view the .QMG rather than the .PIC
};

// Names must still differ once CaseName has turned spaces into underscores, since GoogleTest
// refuses duplicates.
const ViewCase VIEW_CASES[] = {
    {"palette 0 on black", 0, 0, {0, 3, 5, 7}, 1, false, false},
    {"palette 1 on blue", 1, 1, {1, 2, 4, 6}, 1, false, true},
    {"palette 2 on yellow", 2, 14, {14, 3, 4, 7}, 1, false, false},
    {"palette 3 on grey", 3, 8, {8, 11, 13, 15}, 1, false, true},
    {"palette 4 on white", 4, 15, {15, 10, 12, 14}, 1, false, false},
    {"palette 5 on black", 5, 0, {0, 11, 12, 15}, 1, false, false},
    {"palette 9 shows as set 2", 9, 0, {0, 3, 4, 7}, 1, false, false},
    {"scale 2", 3, 1, {1, 11, 13, 15}, 2, false, false},
    {"aspect", 1, 0, {0, 2, 4, 6}, 1, true, true},
    {"aspect at scale 3", 0, 4, {4, 3, 5, 7}, 3, true, false},
};

// The colour number of a pixel, straight from the picture file's bytes.
int pixel_of(const Bytes &picture, int x, int y) {
    uint8_t byte = picture[7 + (y % 2) * 8192 + (y / 2) * 80 + x / 4];
    // The leftmost pixel sits in the top two bits: byte 0x1B (00 01 10 11) gives 0, 1, 2, 3 for x
    // % 4 = 0 to 3.
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

// The width and height stay 0 unless the whole file was decoded, so a check of the width also
// catches a missing or broken PNG.
struct DecodedPng {
    int width = 0, height = 0;
    bool indexed = false;
    unsigned palette_entries = 0;
    std::vector<uint8_t> rgb;
};

DecodedPng read_png(const std::string &path) {
    DecodedPng out;
    // libpng needs the structure zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // The format describes the file only until it is overwritten below with the one wanted for the
    // output, so these two facts are taken first.
    out.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    out.palette_entries = image.colormap_entries;
    image.format = PNG_FORMAT_RGB;
    // The size depends on the format just set: three bytes a pixel, with no padding between rows
    // because the stride passed below is 0.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }

class ViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTest, EveryPixelHasThePicturesColour) {
    const ViewCase &c = GetParam();
    ScratchDir scratch;
    Bytes picture = test_picture(77, c.palette, c.background);
    std::string input = c.packed ? "cat.QMG" : "cat.PIC";
    if (c.packed) {
        Bytes packed(PACKED_FILE_MAX);
        // The buffer starts at the largest packed size and is cut to the length pack_picture
        // returns. Packing in the test keeps view the only qmg command run.
        packed.resize(pack_picture(picture.data(), packed.data()));
        scratch.write(input, packed);
    } else {
        scratch.write(input, picture);
    }
    std::vector<std::string> args = {"view", input, "--scale", std::to_string(c.scale)};
    if (c.aspect) args.push_back("--aspect");
    QmgResult run = run_qmg(scratch, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    DecodedPng png = read_png(scratch.path(input + ".png"));
    // These must stop the test: the loops below index the decoded pixels by this size.
    ASSERT_EQ(png.width, 320 * c.scale);
    ASSERT_EQ(png.height, (c.aspect ? 240 : 200) * c.scale);
    EXPECT_TRUE(png.indexed);
    EXPECT_EQ(png.palette_entries, 4u);
    int mismatches = 0;
    // Gives up after five wrong pixels, since a wrong colour could otherwise report tens of
    // thousands.
    for (int row = 0; row < png.height && mismatches < 5; ++row) {
        // With the aspect, each picture line covers 1.2 rows of the scaled picture.
        int y = c.aspect ? row * 5 / (6 * c.scale) : row / c.scale;
        for (int column = 0; column < png.width && mismatches < 5; ++column) {
            const uint8_t *p = &png.rgb[(static_cast<std::size_t>(row) * png.width + column) * 3];
            Rgb got{p[0], p[1], p[2]};
            // For palette 1 on blue, a pixel of 2 picks entry 2 of the list, CGA colour 4, which
            // is AA0000.
            Rgb want = CGA[c.colours[pixel_of(picture, column / c.scale, y)]];
            if (!(got == want)) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << column << "," << row;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ViewTest, ::testing::ValuesIn(VIEW_CASES), CaseName());

TEST(View, OutputOptionNamesThePngAndNothingElseIsWritten) {
    ScratchDir scratch;
    scratch.write("cat.PIC", test_picture(5));
    QmgResult run = run_qmg(scratch, {"view", "cat.PIC", "-o", "out.png"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_png(scratch.path("out.png")).width, 320);
    // With -o, the default name (the input's name plus .png) must not appear as well.
    EXPECT_FALSE(scratch.exists("cat.PIC.png"));
}

TEST(View, ABadFileAmongGoodOnesFailsAloneAndLeavesNoPng) {
    ScratchDir scratch;
    scratch.write("good.PIC", test_picture(5));
    scratch.write("short.PIC", Bytes(100, 0));
    // The two bad files come first, so the good one is converted only if the run goes on after a
    // failure.
    QmgResult run = run_qmg(scratch, {"view", "short.PIC", "missing.PIC", "good.PIC"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("short.PIC"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.PIC"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("viewed 1 of 3 files, 2 failed"), std::string::npos) << run.err;
    EXPECT_FALSE(scratch.exists("short.PIC.png"));
    EXPECT_EQ(read_png(scratch.path("good.PIC.png")).width, 320);
}

}  // namespace
