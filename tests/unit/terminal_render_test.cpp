// Tests of drawing frames on a terminal: changed cells only, the view of a short terminal, no raw controls.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/terminal/terminal_render.h"

namespace {

using host::Frame;
using host::TerminalRenderer;

constexpr uint16_t BLANK = 0x0720;

Frame blank_frame() {
    Frame frame;
    for (auto &row : frame.cells) {
        for (uint16_t &cell : row) cell = BLANK;
    }
    frame.cursor_row = 0;
    frame.cursor_column = 0;
    frame.monochrome = false;
    return frame;
}

// What the output prints, its control sequences taken out.
std::string printed(const std::string &out) {
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        ++i;  // '['
        while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
        ++i;  // the final byte
    }
    return text;
}

TEST(TerminalRenderer, SameFrameTwiceDrawsNothingTheSecondTime) {
    TerminalRenderer renderer(host::ColourDepth::sixteen);
    Frame frame = blank_frame();
    std::string first = renderer.render(frame);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(printed(first), std::string(Frame::ROWS * Frame::COLUMNS, ' '));
    EXPECT_EQ(renderer.render(frame), "");
}

TEST(TerminalRenderer, OneChangedCellIsAllThatIsDrawn) {
    struct Row {
        const char *what;
        uint16_t word;
        bool monochrome;
        const char *text;
    };
    const Row rows[] = {
        {"letter", 0x1E5A, false, "Z"},
        {"control code as its glyph", 0x0701, false, "☺"},
        {"escape code as its glyph", 0x071B, false, "←"},
        {"only the attribute changed", 0x7020, false, " "},
        {"mode 7 black on black hides the character", 0x0058, true, " "},
        {"colour black on black keeps it", 0x0058, false, "X"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TerminalRenderer renderer(host::ColourDepth::sixteen);
        Frame frame = blank_frame();
        frame.monochrome = row.monochrome;
        renderer.render(frame);
        frame.cells[5][10] = row.word;
        std::string out = renderer.render(frame);
        EXPECT_EQ(printed(out), row.text);
        EXPECT_NE(out.find("\x1b[6;11H"), std::string::npos) << "moves to row 5 column 10";
    }
}

TEST(TerminalRenderer, CursorFollowsTheBiosCursor) {
    TerminalRenderer renderer(host::ColourDepth::sixteen);
    Frame frame = blank_frame();
    renderer.render(frame);
    frame.cursor_row = 2;
    frame.cursor_column = 4;
    EXPECT_EQ(renderer.render(frame), "\x1b[3;5H");
    frame.cursor_row = Frame::ROWS;  // off the screen
    EXPECT_EQ(renderer.render(frame), "\x1b[?25l");
    frame.cursor_row = 0;
    EXPECT_EQ(renderer.render(frame), "\x1b[1;5H\x1b[?25h");
}

TEST(TerminalRenderer, ShortTerminalShowsTheRowsAroundTheCursor) {
    struct Row {
        const char *what;
        int cursor_row;
        int top;
        const char *cursor_move;
    };
    const Row rows[] = {
        {"cursor at the top", 0, 0, "\x1b[1;1H"},
        {"cursor on row 23", 23, 0, "\x1b[24;1H"},
        {"cursor on the last row", 24, 1, "\x1b[24;1H"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TerminalRenderer renderer(host::ColourDepth::sixteen);
        renderer.set_size(24, 80);
        Frame frame = blank_frame();
        frame.cells[0][0] = 0x0741;   // 'A' on the first row
        frame.cells[24][0] = 0x075A;  // 'Z' on the last
        frame.cursor_row = row.cursor_row;
        std::string out = renderer.render(frame);
        EXPECT_EQ(renderer.top_row(), row.top);
        std::string text = printed(out);
        EXPECT_EQ(text.size(), std::size_t(24 * 80));
        EXPECT_EQ(text.front(), row.top == 0 ? 'A' : ' ');
        EXPECT_EQ(text[23 * 80], row.top == 0 ? ' ' : 'Z');
        EXPECT_NE(out.rfind(row.cursor_move), std::string::npos);
    }
}

TEST(TerminalRenderer, InvalidateDrawsEverythingAgain) {
    TerminalRenderer renderer(host::ColourDepth::sixteen);
    Frame frame = blank_frame();
    renderer.render(frame);
    renderer.invalidate();
    EXPECT_EQ(printed(renderer.render(frame)).size(), std::size_t(Frame::ROWS * Frame::COLUMNS));
}

TEST(TerminalRenderer, NoControlByteReachesTheTerminal) {
    TerminalRenderer renderer(host::ColourDepth::truecolour);
    Frame frame = blank_frame();
    for (int i = 0; i < Frame::ROWS * Frame::COLUMNS; ++i) {
        frame.cells[i / Frame::COLUMNS][i % Frame::COLUMNS] = uint16_t((i % 256) << 8 | (i % 256));
    }
    for (char byte : printed(renderer.render(frame))) {
        uint8_t b = uint8_t(byte);
        ASSERT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b);
    }
}

}  // namespace
