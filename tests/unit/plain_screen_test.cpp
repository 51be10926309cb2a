// Tests of the screen as plain lines: rows printed as they fill, the open line grown or written again, a new screen below a blank line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/terminal/plain_screen.h"

namespace {

using host::Frame;

// A frame with these rows of text (grey on black), the cursor where given.
Frame frame_of(const std::vector<std::string> &rows, int cursor_row, int cursor_column) {
    Frame frame;
    for (auto &row : frame.cells)
        for (uint16_t &cell : row) cell = 0x0720;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) frame.cells[r][c] = uint16_t(0x0700 | uint8_t(rows[r][c]));
    frame.cursor_row = cursor_row;
    frame.cursor_column = cursor_column;
    frame.monochrome = false;
    return frame;
}

TEST(PlainScreen, EachFrameAddsOnlyWhatChanged) {
    struct Step {
        const char *what;
        std::vector<std::string> rows;
        int cursor_row;
        const char *output;
    };
    const Step steps[] = {
        {"the prompt", {"", "Name:"}, 2, "\r\nName:\r\n"},
        {"a key typed on the open line", {"", "Name:", "c"}, 2, "c"},
        {"more keys: the line grows", {"", "Name:", "cat"}, 2, "at"},
        {"Backspace: the line written again", {"", "Name:", "ca"}, 2, "\rca \rca"},
        {"nothing changed", {"", "Name:", "ca"}, 2, ""},
        {"lines below", {"", "Name:", "ca", "Reading"}, 4, "\r\nReading\r\n"},
        {"a row above changes: all again below a blank line", {"Notice", "Press"}, 1, "\r\n\r\nNotice\r\nPress"},
        {"the screen cleared: nothing to print", {}, 0, ""},
    };
    host::PlainScreen screen;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(screen.render(frame_of(step.rows, step.cursor_row, 0)), step.output);
    }
    EXPECT_EQ(screen.finish(), "\r\n");
}

TEST(PlainScreen, CharactersThatDoNotShowAreBlanks) {
    host::PlainScreen screen;
    Frame frame = frame_of({"ab"}, 0, 2);
    frame.cells[0][1] = 0x4442;  // red on red: nothing shows
    frame.cells[0][3] = 0x07C9;  // a box corner, as its glyph
    EXPECT_EQ(screen.render(frame), "a  ╔");
}

}  // namespace
