// Pictures drawn in one palette's four colours come back exactly, and auto finds that palette.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "pack/picture_layout.h"
#include "pictures/picture_file.h"
#include "qmg/image_files.h"
#include "qmg/import/import.h"

namespace {

struct Combination {
    int palette, background;
};

// Each of the six palettes, with backgrounds that make its four colours a set
// no other combination has.
const Combination combinations[] = {{0, 0}, {1, 9}, {2, 1}, {3, 8}, {4, 0}, {5, 6}};

struct Size {
    const char *what;
    int block_w, block_h;  // image pixels for one picture pixel
};
// The last size stretches 320x200 to a 4:3 image: 320 * 5 = 1600 and 200 * 6 = 1200, so a picture
// pixel is taller than wide.
const Size sizes[] = {{"native 320x200", 1, 1}, {"native 640x400", 2, 2}, {"4:3 1600x1200", 5, 6}};

// Counts the palette and background pairs that contain every given colour, in any order. A pair
// always contains its own colours, so 1 means that no other pair could show the same image
// exactly. A background that repeats a palette colour leaves a smaller set, which more pairs may
// hold.
int holders(const qmg::PictureColours &colours)
{
    int count = 0;
    for (int p = 0; p < qmg::PALETTE_COUNT; ++p)
        for (int b = 0; b < qmg::BACKGROUND_COUNT; ++b) {
            qmg::PictureColours other = qmg::palette_colours(p, b);
            bool all = true;
            for (const auto &c : colours) all = all && std::find(other.begin(), other.end(), c) != other.end();
            count += all;
        }
    return count;
}

// Each picture is drawn at three sizes and imported in every dither mode, both with its colours
// given and with them left open. All of these must return the same pixel values.
TEST(ImportExact, EveryPaletteSizeAndModeGivesThePictureBack)
{
    ScratchDir dir;
    unsigned seed = 1;
    for (const Combination &combination : combinations) {
        qmg::PictureColours colours = qmg::palette_colours(combination.palette, combination.background);
        // The auto runs rest on this: if a second pair held the same colours, import could choose
        // it, match the image exactly and still fail the checks on palette and background.
        ASSERT_EQ(holders(colours), 1) << "palette " << combination.palette;
        std::vector<uint8_t> values = test::busy_values(seed++);
        for (const Size &size : sizes) {
            std::string path = dir.path("exact.png");
            test::write_png(path, 320 * size.block_w, 200 * size.block_h,
                            test::draw_values(values, colours, size.block_w, size.block_h));
            for (const qmg::DitherName &mode : qmg::DITHER_NAMES)
                for (bool choose : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "palette " << combination.palette << ", background "
                                                      << combination.background << ", " << size.what << ", "
                                                      << mode.name << (choose ? ", auto" : ", given"));
                    qmg::ImportOptions options;
                    options.dither = mode.mode;
                    // When `choose` is true both fields keep their defaults, which leaves the
                    // choice to import_image.
                    if (!choose) options.palette = combination.palette, options.background = combination.background;
                    qmg::ImportedPicture result = qmg::import_image(path, options);
                    EXPECT_EQ(result.picture.palette, combination.palette);
                    EXPECT_EQ(result.picture.background, combination.background);
                    // The values are indices, so the right colours under other numbers would not
                    // pass.
                    EXPECT_TRUE(result.picture.values == values);
                }
        }
    }
}

// A picture shown as an image and imported again packs to the same bytes.
TEST(ImportExact, PictureToImageAndBackPacksTheSame)
{
    ScratchDir dir;
    for (const Combination &combination : combinations) {
        SCOPED_TRACE(::testing::Message() << "palette " << combination.palette);
        std::vector<uint8_t> values = test::busy_values(100 + combination.palette);
        std::vector<uint8_t> original =
            qmg::picture_file_bytes(qmg::picture_of_values(values, combination.palette, combination.background));
        qmg::PictureColours colours = qmg::palette_colours(combination.palette, combination.background);
        std::string path = dir.path("shown.png");
        // The PNG's own palette lists colours in order of first appearance, not by picture value,
        // so import has to match colours and cannot reuse the indices. At most four entries are
        // needed.
        test::write_png(path, 640, 400, test::draw_values(values, colours, 2, 2), test::PngFormat::palette8);
        qmg::ImportOptions options;
        options.palette = combination.palette;
        options.background = combination.background;
        qmg::ImportedPicture result = qmg::import_image(path, options);
        // Each result needs its own buffer of the largest packed size, as the lengths are known
        // only once pack_picture returns.
        uint8_t packed_before[PACKED_FILE_MAX], packed_after[PACKED_FILE_MAX];
        uint16_t before = pack_picture(original.data(), packed_before);
        uint16_t after = pack_picture(result.file.data(), packed_after);
        // Must come first and stop the test: std::equal takes its length from the first range
        // alone, so with a shorter second result it would compare bytes that pack_picture never
        // wrote.
        ASSERT_EQ(before, after);
        EXPECT_TRUE(std::equal(packed_before, packed_before + before, packed_after));
    }
}

}  // namespace
