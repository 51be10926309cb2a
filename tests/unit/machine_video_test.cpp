// The emulated PC's video BIOS: modes, cursor, scrolling, cells at the cursor and the teletype.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t BLANK = 0x0720;

// Passes AH and AL apart, since AH picks the service and AL is its argument. Registers not given
// are zero, which means page 0 where BH names a page.
Regs video(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs regs{};
    regs.h.ah = ah;
    regs.h.al = al;
    regs.x.bx = bx;
    regs.x.cx = cx;
    regs.x.dx = dx;
    pc_interrupt(INT_VIDEO, &regs);
    return regs;
}

// BH holds the page, DH the row and DL the column: row 12, column 34 goes in as 0C22h.
void set_cursor(int row, int column, uint8_t page = 0) {
    video(0x02, 0, uint16_t(page << 8), 0, uint16_t(row << 8 | column));
}

// Works on memory directly, with two bytes a cell and rows of 80. In a 40-column mode the same row
// and column would lie elsewhere.
void poke_cell(uint16_t segment, int row, int column, uint16_t word) {
    pc_poke_word(segment, uint16_t((row * 80 + column) * 2), word);
}

TEST(MachineVideo, SetModeClearsTheScreenAndHomesTheCursor) {
    struct Row {
        const char *what;
        uint8_t mode;
        uint8_t columns;
        uint16_t segment;
    } rows[] = {
        {"40-column colour", 0x01, 40, 0xB800},
        {"80-column colour", 0x03, 80, 0xB800},
        {"monochrome", 0x07, 80, 0xB000},
        {"80-column grey", 0x02, 80, 0xB800},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset();
        poke_cell(row.segment, 5, 5, 0x1E41);
        // Moves away from the corner first, so that homing can be told from a cursor that was
        // there already.
        set_cursor(10, 20);
        video(0x00, row.mode);
        EXPECT_EQ(host::video_mode(), row.mode);
        EXPECT_EQ(host::display_segment(), row.segment);
        EXPECT_EQ(host::cell(5, 5), BLANK);
        EXPECT_EQ(host::cursor().row, 0);
        EXPECT_EQ(host::cursor().column, 0);
        // The mode query returns the column count in AH and the active page in BH beside the mode
        // in AL.
        Regs mode = video(0x0F);
        EXPECT_EQ(mode.h.al, row.mode);
        EXPECT_EQ(mode.h.ah, row.columns);
        EXPECT_EQ(mode.h.bh, 0);
    }
}

// Mode 4 changes the recorded mode and the width of 40 columns, but the text cells are neither
// cleared nor moved.
TEST(MachineVideo, GraphicsModeIsRecordedWithoutTouchingTheText) {
    host::machine_reset();
    poke_cell(0xB800, 0, 0, 0x1E41);
    video(0x00, 0x04);
    EXPECT_EQ(host::video_mode(), 4);
    EXPECT_EQ(video(0x0F).h.ah, 40);
    EXPECT_EQ(host::cell(0, 0), 0x1E41);
}

TEST(MachineVideo, CursorIsKeptPerPage) {
    host::machine_reset();
    set_cursor(12, 34);
    // Page 1 is set last, so a single shared cursor would make the page 0 checks fail.
    set_cursor(3, 4, 1);
    EXPECT_EQ(host::cursor().row, 12);
    EXPECT_EQ(host::cursor().column, 34);
    Regs page0 = video(0x03, 0, 0x0000);
    EXPECT_EQ(page0.h.dh, 12);
    EXPECT_EQ(page0.h.dl, 34);
    EXPECT_EQ(page0.x.cx, 0x0607);
    Regs page1 = video(0x03, 0, 0x0100);
    EXPECT_EQ(page1.h.dh, 3);
    EXPECT_EQ(page1.h.dl, 4);
}

// A 5x5 patch at rows 0-4, columns 1-5 holds letters; the 3x3 rectangle rows
// 1-3, columns 2-4 inside it is scrolled. Blanks the scroll brings in are
// shown as '_', so the attribute they take is checked too.
constexpr uint8_t FILL = 0x4E;

// Letters run on by five a row, so each cell is unique: row 2, column 1 gets 'a' + 10, which is
// 'k'. Their attribute 07h differs from FILL.
void fill_patch() {
    for (int row = 0; row < 5; ++row)
        for (int column = 1; column <= 5; ++column)
            poke_cell(0xB800, row, column, uint16_t(0x0700 | ('a' + row * 5 + column - 1)));
}

std::string patch() {
    std::string text;
    for (int row = 0; row < 5; ++row) {
        for (int column = 1; column <= 5; ++column) {
            uint16_t word = host::cell(row, column);
            // The whole word is compared, so a blank with any other attribute comes out as a plain
            // space and doesn't match the expected text.
            text += word == (FILL << 8 | ' ') ? '_' : char(word & 0xFF);
        }
        text += '/';
    }
    return text;
}

// Up by one copies "lmn" over "ghi" and "qrs" over "lmn", then blanks the third row. The letters
// in the border columns and rows stay put. A count of 0, or one that reaches the height of 3,
// leaves nothing to copy and blanks the rectangle.
TEST(MachineVideo, ScrollMovesTheRectangleAndBlanksInTheFillAttribute) {
    struct Row {
        const char *what;
        uint8_t function;
        uint8_t lines;
        const char *expected;
    } rows[] = {
        {"up one line", 0x06, 1, "abcde/flmnj/kqrso/p___t/uvwxy/"},
        {"up two lines", 0x06, 2, "abcde/fqrsj/k___o/p___t/uvwxy/"},
        {"down one line", 0x07, 1, "abcde/f___j/kghio/plmnt/uvwxy/"},
        {"down two lines", 0x07, 2, "abcde/f___j/k___o/pghit/uvwxy/"},
        {"AL 0 blanks all", 0x06, 0, "abcde/f___j/k___o/p___t/uvwxy/"},
        {"AL = height blanks all", 0x06, 3, "abcde/f___j/k___o/p___t/uvwxy/"},
        {"AL > height blanks all", 0x07, 9, "abcde/f___j/k___o/p___t/uvwxy/"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset();
        fill_patch();
        ASSERT_EQ(patch(), "abcde/fghij/klmno/pqrst/uvwxy/");
        // CX and DX hold the corners, both inclusive, with the row in the high byte: 0102h is row
        // 1, column 2 and 0304h is row 3, column 4. BH carries the attribute for the blanks.
        video(row.function, row.lines, FILL << 8, 0x0102, 0x0304);
        EXPECT_EQ(patch(), row.expected);
    }
}

TEST(MachineVideo, ScrollOfTheWholeScreenReachesTheLastCell) {
    host::machine_reset();
    poke_cell(0xB800, 24, 79, 0x0741);
    // 184Fh is row 24, column 79, the last cell of the screen; an exclusive corner would leave it
    // unmoved.
    video(0x06, 1, FILL << 8, 0x0000, 0x184F);
    EXPECT_EQ(host::cell(23, 79), 0x0741);
    EXPECT_EQ(host::cell(24, 79), FILL << 8 | ' ');
    EXPECT_EQ(host::cell(24, 0), FILL << 8 | ' ');
}

// The count runs on through memory order: four cells from row 4, column 78 end at row 5, column 1.
// Ten cells from row 24, column 77 are cut to the three that remain.
TEST(MachineVideo, WriteCellsRepeatsWithoutMovingTheCursor) {
    struct Row {
        const char *what;
        int row, column;
        uint16_t count;
        int last_row, last_column;  // the last cell written
    } rows[] = {
        {"one cell", 4, 10, 1, 4, 10},
        {"along the row", 4, 10, 5, 4, 14},
        {"on into the next row", 4, 78, 4, 5, 1},
        {"stops at the screen end", 24, 77, 10, 24, 79},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset();
        set_cursor(row.row, row.column);
        video(0x09, 'x', 0x001F, row.count);
        int first = row.row * 80 + row.column;
        int last = row.last_row * 80 + row.last_column;
        // Also checks one cell on each side of the written run, to catch a count that is off by
        // one. The bound of 2000 is the 80 by 25 cells of the screen.
        for (int index = first - 1; index <= last + 1 && index < 2000; ++index) {
            bool written = index >= first && index <= last;
            EXPECT_EQ(host::cell(index / 80, index % 80), written ? 0x1F78 : BLANK)
                << "cell " << index;
        }
        EXPECT_EQ(host::cursor().row, row.row);
        EXPECT_EQ(host::cursor().column, row.column);
    }
    // Memory behind the screen stays untouched.
    EXPECT_EQ(pc_peek_word(0xB800, 4000), 0);
}

TEST(MachineVideo, ReadCellGivesCharacterAndAttributeAtTheCursor) {
    host::machine_reset();
    poke_cell(0xB800, 7, 9, 0x4F2A);
    set_cursor(7, 9);
    // One call returns both halves of the cell, the character 2Ah in AL and the attribute 4Fh in
    // AH.
    Regs regs = video(0x08);
    EXPECT_EQ(regs.h.al, 0x2A);
    EXPECT_EQ(regs.h.ah, 0x4F);
}

TEST(MachineVideo, ServicesUseTheMultitaskerBufferWhenOneIsPresent) {
    host::MachineConfig config;
    config.multitasker = true;
    config.multitasker_segment = 0x3000;
    host::machine_reset(config);
    EXPECT_EQ(host::display_segment(), 0x3000);
    // The reset blanks the multitasker's buffer as it does a real screen.
    EXPECT_EQ(pc_peek_word(0x3000, 0), BLANK);
    set_cursor(1, 2);
    video(0x09, 'z', 0x0070, 1);
    // The cell at row 1, column 2 is at byte offset 164 in both segments. Only the buffer changes;
    // the same cell at B800h keeps its blank.
    EXPECT_EQ(pc_peek_word(0x3000, (80 + 2) * 2), 0x707A);
    EXPECT_EQ(pc_peek_word(0xB800, (80 + 2) * 2), BLANK);
}

// Carriage return and line feed each move in one direction, so a new line takes both. On the
// bottom row a line feed scrolls and keeps the column: "q\n" lifts the letter to row 23 and leaves
// the cursor at row 24, column 1. Writing in the last column wraps at once, without waiting for
// the next character.
TEST(MachineVideo, TeletypeMovesLikeTheBios) {
    struct Row {
        const char *what;
        int row, column;
        const char *text;
        int end_row, end_column;
        const char *row_start;  // the start of row end_row afterwards
        int bells;
    } rows[] = {
        {"characters advance", 3, 0, "ab", 3, 2, "ab ", 0},
        {"carriage return", 3, 5, "\r", 3, 0, "   ", 0},
        {"line feed keeps the column", 3, 5, "\n", 4, 5, "   ", 0},
        {"backspace goes back without erasing", 3, 0, "abc\b", 3, 2, "abc", 0},
        {"backspace stops at column 0", 3, 0, "\b", 3, 0, "   ", 0},
        {"wraps after the last column", 3, 79, "ab", 4, 1, "b  ", 0},
        {"bell writes nothing", 3, 0, "\a", 3, 0, "   ", 1},
        {"line feed on the bottom row scrolls", 24, 0, "q\n", 24, 1, "   ", 0},
        {"last cell scrolls", 24, 79, "q", 24, 0, "   ", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset();
        set_cursor(row.row, row.column);
        // The cast passes each character as an unsigned byte, the form AL takes.
        for (const char *p = row.text; *p; ++p) video(0x0E, uint8_t(*p));
        EXPECT_EQ(host::cursor().row, row.end_row);
        EXPECT_EQ(host::cursor().column, row.end_column);
        EXPECT_EQ(host::row_text(row.end_row).substr(0, 3), row.row_start);
        EXPECT_EQ(host::bell_count(), row.bells);
    }
}

TEST(MachineVideo, TeletypeKeepsTheCellAttributeAndScrollsInTheCursorCellAttribute) {
    host::machine_reset();
    poke_cell(0xB800, 24, 0, 0x1E00);
    // Gives the second cell an attribute different from the first, so the result shows which cell
    // supplied the colour for the new row.
    poke_cell(0xB800, 24, 1, 0x5B00);
    set_cursor(24, 0);
    video(0x0E, 'A');
    EXPECT_EQ(host::cell(24, 0), 0x1E41);
    // The cursor now stands on the cell with attribute 5Bh.
    video(0x0E, '\n');
    // The written cell moves up with its own attribute, and the whole new bottom row takes 5Bh,
    // right to column 79.
    EXPECT_EQ(host::cell(23, 0), 0x1E41);
    EXPECT_EQ(host::cell(24, 0), 0x5B20);
    EXPECT_EQ(host::cell(24, 79), 0x5B20);
}

TEST(MachineVideo, TeletypeWrapsAtFortyColumnsInFortyColumnModes) {
    host::machine_reset();
    video(0x00, 0x01);
    // Column 39 is the last of 40, so one character must wrap; at 80 columns the cursor would
    // simply move on to column 40.
    set_cursor(0, 39);
    video(0x0E, 'a');
    EXPECT_EQ(host::cursor().row, 1);
    EXPECT_EQ(host::cursor().column, 0);
}

TEST(MachineVideo, UnknownFunctionLeavesRegistersAlone) {
    host::machine_reset();
    // Distinct values in the registers make any change or exchange between them show up in the
    // comparison.
    Regs in{};
    in.x.ax = 0x4B12;
    in.x.bx = 0x1234;
    in.x.cx = 0x5678;
    in.x.dx = 0x9ABC;
    in.x.es = 0x1111;
    in.x.di = 0x2222;
    Regs out = in;
    pc_interrupt(INT_VIDEO, &out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    // The reset clears the log, so the single call above is its one entry. The check stops the
    // test before the indexing below if the log is empty.
    ASSERT_EQ(host::interrupt_log().size(), 1u);
    EXPECT_EQ(host::interrupt_log()[0].number, INT_VIDEO);
    // The log holds the registers as they were on entry, and calls that no service answers are
    // recorded too.
    EXPECT_EQ(host::interrupt_log()[0].in.x.ax, 0x4B12);
}

}  // namespace
