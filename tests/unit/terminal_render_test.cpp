// Tests of drawing frames on a terminal: what a terminal emulator shows, cell for cell, and how few bytes it took.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/vterm_screen.h"
#include "platform/host/cp437.h"
#include "platform/host/terminal/terminal_render.h"

namespace {

using host::ColourDepth;
using host::Frame;
using host::TerminalRenderer;

// A cell has the attribute in its high byte and the character code in its low byte: 07h is grey on
// black, 20h a space.
constexpr uint16_t BLANK = 0x0720;

// The word fills the whole frame, so a test can start from blanks that differ only in their
// attribute.
Frame blank_frame(uint16_t word = BLANK) {
    Frame frame;
    for (auto &row : frame.cells) {
        for (uint16_t &cell : row) cell = word;
    }
    frame.cursor_row = 0;
    frame.cursor_column = 0;
    frame.monochrome = false;
    return frame;
}

// The frame as the plainest drawing shows it: every cell placed and styled
// on its own. What the renderer draws must look the same.
void draw_plainly(e2e::VtermScreen *screen, const Frame &frame, ColourDepth depth, int top) {
    // Automatic wrapping is turned off, as otherwise a character in the last column could carry
    // the cursor on to the next line and, at the bottom right, scroll the screen.
    std::string out = "\x1b[?7l";
    // The loop goes over the rows of the screen, not of the frame. With 24 rows and top 1, screen
    // row 23 shows frame row 24.
    for (int row = 0; row < screen->rows(); ++row) {
        for (int column = 0; column < screen->columns(); ++column) {
            uint16_t word = frame.cells[top + row][column];
            host::CellStyle style = host::cell_style(uint8_t(word >> 8), frame.monochrome, depth);
            // Positions in escape sequences count from 1, those in the frame from 0.
            out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
            out += style.sgr;
            // The style of a hidden cell does not conceal its character, so a space has to be
            // written instead.
            out += style.visible ? host::cp437_glyph(uint8_t(word)) : " ";
        }
    }
    out += "\x1b[0m";
    int cursor_row = frame.cursor_row - top;
    // The cursor is shown only if it lies both in the frame and in the part of it on the screen; a
    // row of Frame::ROWS or more is how a frame hides it.
    if (frame.cursor_row < Frame::ROWS && cursor_row >= 0 && cursor_row < screen->rows() &&
        frame.cursor_column >= 0 && frame.cursor_column < screen->columns()) {
        out += "\x1b[" + std::to_string(cursor_row + 1) + ";" + std::to_string(frame.cursor_column + 1) +
               "H\x1b[?25h";
    } else {
        out += "\x1b[?25l";
    }
    screen->write(out);
}

bool same_cell(const e2e::Cell &a, const e2e::Cell &b) {
    // Colours are compared by their RGB values, so a cell passes if it looks the same, even when
    // the two drawings named its colour in different ways.
    return a.text == b.text && a.fg.rgb() == b.fg.rgb() && a.bg.rgb() == b.bg.rgb() &&
           a.bold == b.bold && a.underline == b.underline && a.reverse == b.reverse;
}

// A renderer drawing into a terminal emulator, with the plain drawing beside it.
struct Terminal {
    ColourDepth depth;
    int rows;
    e2e::VtermScreen screen;
    TerminalRenderer renderer;
    std::size_t bytes = 0;

    Terminal(ColourDepth d, bool bce, int r = Frame::ROWS, bool ech = true)
        : depth(d), rows(r), screen(r, Frame::COLUMNS), renderer(d, bce, ech) {
        // The renderer is told the same size as the emulator was made with. If they differed, its
        // idea of the visible rows and of the cursor would not match the screen.
        renderer.set_size(r, Frame::COLUMNS);
    }

    // The renderer sends only the difference from the frame before, so its output has to reach the
    // screen each time. A frame rendered but not written would leave the two out of step.
    std::string show(const Frame &frame) {
        std::string out = renderer.render(frame);
        bytes += out.size();
        screen.write(out);
        return out;
    }

    // Every cell, the cursor and its visibility as the plain drawing has them.
    void expect_shows(const Frame &frame) const {
        // The reference screen is new for each check, so a leftover of an earlier frame on the
        // tested screen cannot be on both.
        e2e::VtermScreen plain(rows, Frame::COLUMNS);
        draw_plainly(&plain, frame, depth, renderer.top_row());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < Frame::COLUMNS; ++column) {
                e2e::Cell got = screen.cell(row, column), want = plain.cell(row, column);
                // A fatal assertion leaves only this function, so callers wrap it in
                // ASSERT_NO_FATAL_FAILURE to stop at the first wrong frame.
                ASSERT_TRUE(same_cell(got, want))
                    << "row " << row << " column " << column << ": " << e2e::to_string(got)
                    << " instead of " << e2e::to_string(want) << "\n" << screen.dump();
            }
        }
        ASSERT_EQ(screen.cursor_visible(), plain.cursor_visible());
        // A hidden cursor may stand anywhere, so its position is compared only when it can be
        // seen.
        if (plain.cursor_visible()) ASSERT_EQ(screen.cursor(), plain.cursor()) << screen.dump();
    }
};

// A failure notice over a dialogue: text rows, a framed window in another
// colour, blank tails, the cursor inside the window.
Frame dialogue_with_notice() {
    Frame frame = blank_frame();
    const char *lines[] = {"QUIMP Ver. 2.0", "", "Please enter the full path and name of the file.",
                           "File name is:", "c:\\pics\\cat.pic"};
    for (int i = 0; i < 5; ++i) {
        // The cast to uint8_t keeps a negative char from spreading ones into the attribute byte.
        for (int c = 0; lines[i][c]; ++c) frame.cells[3 + i][c] = uint16_t(0x0700 | uint8_t(lines[i][c]));
    }
    for (int row = 15; row <= 20; ++row) {
        for (int column = 15; column <= 62; ++column) {
            // The row is tested first, so the corners get the horizontal line as well. 0xCD and
            // 0xB3 lie above ASCII in code page 437 and have to go out as multi-byte glyphs.
            uint8_t glyph = row == 15 || row == 20 ? 0xCD : (column == 15 || column == 62 ? 0xB3 : ' ');
            frame.cells[row][column] = uint16_t(0x4F00 | glyph);
        }
    }
    const char message[] = "PRESS THE SPACE BAR TO CONTINUE";
    // The 31 characters fill columns 23 to 53 of the row above the lower border. The cursor at
    // column 55 leaves one blank after them, inside the window.
    for (int c = 0; message[c]; ++c) frame.cells[19][23 + c] = uint16_t(0x4F00 | uint8_t(message[c]));
    frame.cursor_row = 19;
    frame.cursor_column = 55;
    return frame;
}

// Random small changes: runs of one attribute, single cells, blanks at row
// ends, the last column, the cursor anywhere or off the screen.
void change_randomly(Frame *frame, std::mt19937 *random) {
    // Grey on black is listed twice, so it is drawn twice as often as the others. The rest
    // includes hidden text (00h, 44h), a blink bit (87h) and mode 7's underlines (01h, 09h). The
    // 11 in the loop is the length of this list and has to change with it.
    const uint16_t attributes[] = {0x07, 0x07, 0x4F, 0x1E, 0x70, 0x0F, 0x01, 0x00, 0x87, 0x44, 0x09};
    // Between 0 and 11 changes are made. With 0 the cells stay and only the cursor can move.
    int changes = int((*random)() % 12);
    for (int i = 0; i < changes; ++i) {
        int row = int((*random)() % Frame::ROWS);
        int column = int((*random)() % Frame::COLUMNS);
        int length = int((*random)() % 30) + 1;
        uint16_t attribute = attributes[(*random)() % 11];
        bool blanks = (*random)() % 3 == 0;
        // A run that reaches the end of the row is cut off there. This makes blank tails and
        // writes to the last column frequent, where erasing and wrapping matter.
        for (int c = column; c < Frame::COLUMNS && c < column + length; ++c) {
            uint8_t character = blanks ? ' ' : uint8_t((*random)() % 256);
            frame->cells[row][c] = uint16_t(attribute << 8 | character);
        }
    }
    // Two of the possible values lie below the last row, so the cursor is hidden now and then and
    // has to be shown again later.
    frame->cursor_row = int((*random)() % (Frame::ROWS + 2));  // sometimes off the screen
    frame->cursor_column = int((*random)() % Frame::COLUMNS);
}

struct Kind {
    const char *what;
    ColourDepth depth;
    // Whether erasing fills with the current background. If not, a coloured blank tail cannot
    // simply be erased, since it would come out in the default colour.
    bool bce;
    bool monochrome;
    // Whether the terminal can erase a number of characters in place. It defaults to true, so just
    // the kind that lacks it has to say so.
    bool ech = true;
};
const Kind KINDS[] = {
    {"truecolour, erasing in colour", ColourDepth::truecolour, true, false},
    {"truecolour, erasing in the default colour", ColourDepth::truecolour, false, false},
    {"256 colours", ColourDepth::palette256, true, false},
    {"16 colours", ColourDepth::sixteen, true, false},
    {"16 colours, no erasing of characters", ColourDepth::sixteen, true, false, false},
    {"8 colours, bright as bold", ColourDepth::eight, true, false},
    {"no colour", ColourDepth::none, false, false},
    {"mode 7", ColourDepth::truecolour, true, true},
};

TEST(TerminalRenderer, EveryFrameShowsWhatAPlainDrawingShows) {
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.what);
        Terminal terminal(kind.depth, kind.bce, Frame::ROWS, kind.ech);
        // The seed is fixed and the numbers are taken directly from the engine, whose sequence the
        // C++ standard lays down, so the step named in a failure comes out the same on a second
        // run.
        std::mt19937 random(9);
        Frame frame = blank_frame();
        frame.monochrome = kind.monochrome;
        terminal.show(frame);
        ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
        Frame notice = dialogue_with_notice();
        notice.monochrome = kind.monochrome;
        terminal.show(notice);
        ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(notice));
        // Changes pile up on one frame from here on, so each step starts from what the last one
        // left and not from a clean screen.
        frame = notice;
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            change_randomly(&frame, &random);
            terminal.show(frame);
            ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
        }
    }
}

TEST(TerminalRenderer, SameFrameTwiceDrawsNothingTheSecondTime) {
    TerminalRenderer renderer(ColourDepth::sixteen);
    Frame frame = dialogue_with_notice();
    // The first frame has nothing to be compared with, so the renderer starts by clearing the
    // screen.
    EXPECT_NE(renderer.render(frame).find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(renderer.render(frame), "");
}

TEST(TerminalRenderer, OneChangedCellIsAllThatIsDrawn) {
    struct Row {
        const char *what;
        uint16_t word;
        bool monochrome;
        const char *output;
    };
    // From the blank screen, cursor at the top left, pen grey on black.
    const Row rows[] = {
        {"letter", 0x075A, false, "\x1b[6;11HZ\x1b[H"},
        {"control code as its glyph", 0x0701, false, "\x1b[6;11H☺\x1b[H"},
        {"black on grey: both colours change", 0x7020, false, "\x1b[6;11H\x1b[30;47m \x1b[H"},
        {"only the foreground changed", 0x0F5A, false, "\x1b[6;11H\x1b[97mZ\x1b[H"},
        {"mode 7 black on black hides the character", 0x0058, true, ""},
        {"mode 7 reverse", 0x7058, true, "\x1b[6;11H\x1b[7mX\x1b[H"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TerminalRenderer renderer(ColourDepth::sixteen, true);
        Frame frame = blank_frame();
        frame.monochrome = row.monochrome;
        // This output is dropped; drawing the blank frame only gives the renderer a known screen,
        // pen and cursor to start from.
        renderer.render(frame);
        frame.cells[5][10] = row.word;
        EXPECT_EQ(renderer.render(frame), row.output);
    }
}

TEST(TerminalRenderer, CursorMovesTheCheapestWay) {
    struct Row {
        const char *what;
        int from_row, from_column, to_row, to_column;
        const char *output;
    };
    // The shortest sequence is expected in each row. From column 40 to the top row, going up takes
    // 5 bytes against 6 for the absolute move. From column 70 the column would have to be set too,
    // 10 bytes in all, so the absolute move wins. Line feeds count as moving straight down,
    // keeping the column.
    const Row rows[] = {
        {"down two rows: line feeds", 0, 4, 2, 4, "\n\n"},
        {"down a row to the start: line feed and return", 3, 9, 4, 0, "\n\r"},
        {"far down: absolute", 0, 0, 20, 30, "\x1b[21;31H"},
        {"up one row", 5, 7, 4, 7, "\x1b[A"},
        {"back one column", 5, 7, 5, 6, "\b"},
        {"forward on the row", 5, 7, 5, 40, "\x1b[41G"},
        {"to the top left", 12, 40, 0, 0, "\x1b[H"},
        {"up to the top row", 12, 40, 0, 40, "\x1b[12A"},
        {"to the top row from far right", 12, 70, 0, 40, "\x1b[;41H"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TerminalRenderer renderer(ColourDepth::sixteen, true);
        Frame frame = blank_frame();
        frame.cursor_row = row.from_row;
        frame.cursor_column = row.from_column;
        renderer.render(frame);
        frame.cursor_row = row.to_row;
        frame.cursor_column = row.to_column;
        EXPECT_EQ(renderer.render(frame), row.output);
    }
    TerminalRenderer renderer(ColourDepth::sixteen, true);
    Frame frame = blank_frame();
    renderer.render(frame);
    frame.cursor_row = Frame::ROWS;  // off the screen
    // Hiding takes no move, so the terminal's own cursor is still at the top left for the next
    // step.
    EXPECT_EQ(renderer.render(frame), "\x1b[?25l");
    frame.cursor_row = 0;
    // The cursor is moved before it is shown. Writing the blank takes one byte, a move to the
    // right by escape sequence three.
    frame.cursor_column = 1;
    // The blank at the top left written again is the shortest move.
    EXPECT_EQ(renderer.render(frame), " \x1b[?25h");
}

TEST(TerminalRenderer, TextWithGapsTakesTheShortestPath) {
    TerminalRenderer renderer(ColourDepth::truecolour, true);
    Frame frame = blank_frame();
    frame.cursor_row = 2;
    renderer.render(frame);
    // "a b" on row 2: the blank between is written again, cheaper than a move.
    frame.cells[2][0] = 0x0761;
    frame.cells[2][2] = 0x0762;
    // Writing the three characters leaves the terminal at column 3, just where the frame wants the
    // cursor, so no move follows.
    frame.cursor_column = 3;
    EXPECT_EQ(renderer.render(frame), "a b");
    // A row's changed blank tail is erased.
    for (int c = 0; c < Frame::COLUMNS; ++c) frame.cells[3][c] = 0x0758;
    // The full row is drawn first and its output dropped. The cursor then goes back to row 2,
    // column 3, from where the next output starts.
    renderer.render(frame);
    for (int c = 10; c < Frame::COLUMNS; ++c) frame.cells[3][c] = BLANK;
    frame.cursor_row = 3;
    frame.cursor_column = 10;
    // The line feed leads from row 2, column 3 to row 3, column 3; seven columns forward reach
    // column 10. Three bytes then erase the rest of the row, where blanks would take one byte for
    // each column.
    EXPECT_EQ(renderer.render(frame), "\n\x1b[7C\x1b[K");
}

// The frame has one row more than this terminal. The window moves down only as far as the cursor
// needs: row 23 is the last of rows 0 to 23, while row 24 puts the top at 24 - 23 = 1.
TEST(TerminalRenderer, ShortTerminalShowsTheRowsAroundTheCursor) {
    struct Row {
        const char *what;
        int cursor_row;
        int top;
    };
    const Row rows[] = {
        {"cursor at the top", 0, 0},
        {"cursor on row 23", 23, 0},
        {"cursor on the last row", 24, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Terminal terminal(ColourDepth::sixteen, true, 24);
        Frame frame = blank_frame();
        // The two letters stand on the rows that are in view only at one of the two positions, so
        // a window off by a row cannot look right.
        frame.cells[0][0] = 0x0741;   // 'A' on the first row
        frame.cells[24][0] = 0x075A;  // 'Z' on the last
        frame.cursor_row = row.cursor_row;
        terminal.show(frame);
        EXPECT_EQ(terminal.renderer.top_row(), row.top);
        ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
    }
}

TEST(TerminalRenderer, InvalidateDrawsEverythingAgain) {
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.what);
        Terminal terminal(kind.depth, kind.bce, Frame::ROWS, kind.ech);
        Frame frame = dialogue_with_notice();
        frame.monochrome = kind.monochrome;
        terminal.show(frame);
        // Whatever the terminal showed meanwhile, the next frame is drawn whole.
        terminal.screen.write("\x1b[0;1;7;31;42mjunk\x1b[3;3Hmore\x1b[?25l");
        // The junk leaves a bold reverse pen, a moved cursor and a hidden one, so the renderer may
        // rely on none of these afterwards, not just on none of the cells.
        terminal.renderer.invalidate();
        terminal.show(frame);
        ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
        // And a redraw for a resume leaves the renderer as it was.
        terminal.screen.write("\x1b[2Jjunk");
        // The output is written straight to the screen, as the code handling a resume would do.
        // The empty render below shows that the renderer's record of the screen was still correct.
        terminal.screen.write(terminal.renderer.redraw(frame));
        ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
        EXPECT_EQ(terminal.renderer.render(frame), "");
    }
}

// The end position is the line below the last row the terminal shows
// something on; a line feed from the last row would scroll the screen up.
TEST(TerminalRenderer, EndPositionFollowsWhatTheTerminalShows) {
    struct Cell {
        int row, column;
        uint16_t word;
    };
    struct Row {
        const char *what;
        ColourDepth depth;
        bool monochrome;
        // Two blanks make two frames that may differ only in attribute. Without colour 1Fh and 0Fh
        // look alike, so the second sends nothing for them; in 16 colours the blue disappears
        // again, and the end position has to move up with it.
        std::vector<uint16_t> blanks;  // the whole screen's blanks, one frame each
        std::vector<Cell> cells;       // drawn in the last frame
        int cursor_row;
        // 3 unless the line feed from the last row has scrolled the screen, which puts the text on
        // row 2.
        int text_row;  // where row 3's text is then
    };
    // A blank counts only if it can be seen. A reverse, coloured or underlined one pushes the end
    // below it, so the red blank on row 10 gives row 11. A bright blank in mode 7 shows nothing,
    // and the end stays at row 4, right below the text.
    const Row rows[] = {
        {"no colour: blanks in 1Fh, then in 0Fh", ColourDepth::none, false, {0x1F20, 0x0F20}, {}, 4, 3},
        {"no colour: blanks in 1Fh", ColourDepth::none, false, {0x1F20}, {}, 4, 3},
        {"no colour: a reverse blank", ColourDepth::none, false, {BLANK}, {{10, 5, 0x7020}}, 11, 3},
        {"16 colours: blanks in 1Fh, then in 0Fh", ColourDepth::sixteen, false, {0x1F20, 0x0F20}, {}, 4, 3},
        {"16 colours: blue to the last row", ColourDepth::sixteen, false, {0x1F20}, {}, 24, 2},
        {"16 colours: a red blank", ColourDepth::sixteen, false, {BLANK}, {{10, 5, 0x4420}}, 11, 3},
        {"mode 7: an underlined blank", ColourDepth::truecolour, true, {BLANK}, {{12, 5, 0x0120}}, 13, 3},
        {"mode 7: a bright blank", ColourDepth::truecolour, true, {BLANK}, {{12, 5, 0x0F20}}, 4, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Terminal terminal(row.depth, false);
        for (std::size_t i = 0; i < row.blanks.size(); ++i) {
            Frame frame = blank_frame(row.blanks[i]);
            frame.monochrome = row.monochrome;
            for (int c = 0; c < 4; ++c) frame.cells[3][c] = uint16_t(0x0700 | uint8_t("Done"[c]));
            // The extra cells come only with the last frame, so the end position has to follow an
            // update as well as a first drawing.
            if (i + 1 == row.blanks.size())
                for (const Cell &cell : row.cells) frame.cells[cell.row][cell.column] = cell.word;
            terminal.show(frame);
        }
        terminal.screen.write(terminal.renderer.exit_position());
        // The column has to be 0 too, so that whatever is printed next starts at the left edge.
        EXPECT_EQ(terminal.screen.cursor(), (e2e::Position{row.cursor_row, 0})) << terminal.screen.dump();
        EXPECT_EQ(terminal.screen.row_text(row.text_row), "Done") << terminal.screen.dump();
    }
}

TEST(TerminalRenderer, EveryCodeShowsItsGlyphAndNoControlByteGoesOut) {
    Terminal terminal(ColourDepth::truecolour, true);
    Frame frame = blank_frame();
    for (int i = 0; i < Frame::ROWS * Frame::COLUMNS; ++i) {
        // The index modulo 256 serves as both attribute and character, so the frame goes through
        // all the codes and all the attributes: index 321 gives 4141h. Some are hidden by equal
        // colours, such as 44h.
        frame.cells[i / Frame::COLUMNS][i % Frame::COLUMNS] = uint16_t((i % 256) << 8 | (i % 256));
    }
    std::string out = terminal.show(frame);
    ASSERT_NO_FATAL_FAILURE(terminal.expect_shows(frame));
    for (char byte : out) {
        // Bytes of multi-byte glyphs are above 0x7F and negative where char is signed, so without
        // the conversion they would fail the test against 0x20.
        uint8_t b = uint8_t(byte);
        // The four control bytes let through are those the renderer uses for its own moves and
        // sequences. Code 07h sent as it stands would ring the bell instead of showing its glyph.
        ASSERT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\b') << "byte " << int(b);
    }
}

}  // namespace
