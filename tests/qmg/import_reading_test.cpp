// Image files of every kind decode to the same pixels; bad files are refused with a reason.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "qmg/image_files.h"
#include "qmg/import/image.h"
#include "qmg/import/import.h"

namespace {

using test::PngFormat;

// A 4x2 image of grey and colour values that every format can hold.
std::vector<uint8_t> small_image(bool grey)
{
    const uint8_t values[8] = {0x00, 0x55, 0xAA, 0xFF, 0x12, 0x80, 0xC3, 0x7F};
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8; ++i) {
        uint8_t v = values[i];
        // Alpha runs 0, 36, 72 up to 252, so the first pixel is fully transparent yet, in the
        // colour image, still has green 255: a reader that multiplied colour by alpha would fail
        // on it. The second pixel, v = 0x55, is {85, 170, 42, 36} in colour and {85, 85, 85, 36}
        // in grey.
        rgba.insert(rgba.end(), {v, grey ? v : uint8_t(255 - v), grey ? v : uint8_t(v / 2), uint8_t(i * 36)});
    }
    return rgba;
}

TEST(ImportReading, EveryPngFormatGivesEightBitRgba)
{
    // grey picks the source image, since a grey format could not hold the coloured one; alpha says
    // whether the format can bring the source's alpha back.
    struct Row {
        const char *what;
        PngFormat format;
        bool grey, alpha;
    };
    const Row rows[] = {
        {"RGB", PngFormat::rgb8, false, false},         {"RGBA", PngFormat::rgba8, false, true},
        {"grey", PngFormat::grey8, true, false},        {"grey and alpha", PngFormat::grey_alpha8, true, true},
        {"16-bit RGB", PngFormat::rgb16, false, false}, {"16-bit RGBA", PngFormat::rgba16, false, true},
        {"16-bit grey", PngFormat::grey16, true, false}, {"palette", PngFormat::palette8, false, false},
    };
    ScratchDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> source = small_image(row.grey);
        test::write_png(dir.path("f.png"), 4, 2, source, row.format);
        qmg::Image image = qmg::read_image(dir.path("f.png"));
        // The sizes are asserted first, because comparing the samples of an image of another shape
        // would say nothing useful.
        ASSERT_EQ(image.width, 4);
        ASSERT_EQ(image.height, 2);
        std::vector<uint8_t> expected = source;
        // A format without alpha loses the source's varied alpha, so the reader has to fill in
        // 255. The alpha samples are bytes 3, 7, 11 and so on.
        if (!row.alpha)
            for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
        EXPECT_EQ(image.rgba, expected);
    }
}

TEST(ImportReading, JpegKeepsFlatColoursCloseAndTurnsByItsOrientation)
{
    // 32x16: the left half cyan, the right half magenta; stored turned as
    // each orientation says, the decoded image is the upright one again.
    const qmg::Rgb8 cyan{0x00, 0xAA, 0xAA}, magenta{0xAA, 0x00, 0xAA};
    const int w = 32, h = 16;
    std::vector<uint8_t> upright(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const qmg::Rgb8 &c = x < w / 2 ? cyan : magenta;
            uint8_t *p = &upright[(y * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    // The inverse of each orientation, so that applying it gives `upright` back.
    const int inverse[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
    ScratchDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
        // The stored image takes its own copy of the pixels, because it is turned in place and
        // upright is needed again in the next round.
        qmg::Image stored{w, h, upright};
        // Orientations 6 and 8 are quarter turns in opposite directions and undo each other; the
        // other six undo themselves. For orientation 6 the stored image is turned by 8 and becomes
        // 16x32, which is why the writer below is given stored's size and not w and h.
        qmg::apply_orientation(stored, inverse[orientation]);
        test::write_jpeg(dir.path("f.jpg"), stored.width, stored.height, stored.rgba, 95, orientation);
        qmg::Image image = qmg::read_image(dir.path("f.jpg"));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        // The seam lies between columns 15 and 16. The sampled columns 0, 5, 13, 18 and 31 leave
        // two columns free on either side of it, as lossy coding may mix the two colours there.
        for (int y = 0; y < h; ++y)
            for (int x : {0, 5, w / 2 - 3, w / 2 + 2, w - 1}) {
                const uint8_t *p = &image.rgba[(y * w + x) * 4];
                const qmg::Rgb8 &c = x < w / 2 ? cyan : magenta;
                EXPECT_NEAR(p[0], c.r, 6) << x << "," << y;
                EXPECT_NEAR(p[1], c.g, 6) << x << "," << y;
                EXPECT_NEAR(p[2], c.b, 6) << x << "," << y;
                // JPEG holds no alpha, so this is exact where the colours have a tolerance of 6.
                EXPECT_EQ(p[3], 255);
            }
    }
}

TEST(ImportReading, OrientationsTurnAndMirror)
{
    // 3x2 pixels numbered 0..5 in the red sample, row by row.
    qmg::Image base{3, 2, {}};
    for (uint8_t i = 0; i < 6; ++i) base.rgba.insert(base.rgba.end(), {i, 0, 0, 255});
    // The width is checked beside the order because the six numbers alone would not tell 3x2 from
    // 2x3.
    struct Row {
        int orientation, width;
        std::vector<uint8_t> order;
    };
    const Row rows[] = {
        {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
        {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
        {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "orientation " << row.orientation);
        qmg::Image image = base;
        // The image is turned in place, so each row starts from a fresh copy of base. For
        // orientation 6 the rows 0 1 2 and 3 4 5 turn clockwise into 3 0, 4 1 and 5 2: width 2,
        // order 3 0 4 1 5 2.
        qmg::apply_orientation(image, row.orientation);
        EXPECT_EQ(image.width, row.width);
        std::vector<uint8_t> order;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) order.push_back(image.rgba[i]);
        EXPECT_EQ(order, row.order);
    }
}

TEST(ImportReading, ExifOrientationIsFoundOnlyWhereItIs)
{
    struct Row {
        const char *what;
        std::vector<uint8_t> data;
        int orientation;
    };
    // After the six "Exif" bytes comes the byte order mark, then 42 and the offset of the IFD,
    // counted from the mark: 8 puts it right behind. There follow an entry count of 1, tag 0x0112,
    // type 3, count 1 and the value. The third row holds 9, one past the last orientation; the
    // fourth ends after the type; the fifth points 0xFFFF bytes on in 14 bytes of data. Whatever
    // cannot be used gives 1, which leaves the image as it is.
    const Row rows[] = {
        {"little-endian", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}, 6},
        {"big-endian", {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0}, 8},
        {"out of range", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0}, 1},
        {"entry cut short", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0}, 1},
        {"IFD beyond the data", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, 1},
        {"not EXIF", {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e'}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(qmg::exif_orientation(row.data.data(), row.data.size()), row.orientation);
    }
}

TEST(ImportReading, BadFilesAreRefusedWithTheReason)
{
    ScratchDir dir;
    // Both good files are made only to be cut in half below.
    std::vector<uint8_t> big(320 * 200 * 4, 0x80);
    test::write_png(dir.path("good.png"), 320, 200, big);
    test::write_jpeg(dir.path("good.jpg"), 320, 200, big);
    std::vector<uint8_t> png = dir.read("good.png");
    std::vector<uint8_t> jpeg = dir.read("good.jpg");
    struct Row {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *reason;
    };
    // The reason shows how far reading got. Bytes that start like neither format are "not a PNG or
    // JPEG image"; the 8 signature bytes or FF D8 FF are enough to be taken for a format, and the
    // failure then names it. The last header asks for 100000 * 100000 * 4 bytes, far past 32 bits,
    // and has to be refused by its size.
    const Row rows[] = {
        {"empty", {}, "not a PNG or JPEG image"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a PNG or JPEG image"},
        {"PNG cut in its pixels", {png.begin(), png.begin() + png.size() / 2}, "not a readable PNG"},
        {"PNG signature only", {png.begin(), png.begin() + 8}, "not a readable PNG"},
        {"JPEG cut in its pixels", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, "not a readable JPEG"},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}, "not a readable JPEG"},
        {"PNG of 0x0", test::png_header(0, 0), "not a readable PNG"},
        {"PNG of 100,000 x 100,000", test::png_header(100000, 100000), "too large: 100000x100000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The name has no extension, so the kind of file can be told only from its bytes.
        dir.write("bad", row.bytes);
        // Caught by hand instead of with EXPECT_THROW because the message is checked too. An
        // exception of another type is not caught here and fails the test.
        try {
            qmg::read_image(dir.path("bad"));
            ADD_FAILURE() << "no error";
        } catch (const qmg::ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << "got: " << e.what();
        }
    }
    EXPECT_THROW(qmg::read_image(dir.path("missing.png")), qmg::ImportError);
}

}  // namespace
