// Screen cells and rectangles on both paths: cursor, single cells, fills, saved and restored rectangles.
#include "screen/cells.h"

#include <gtest/gtest.h>

#include "window_bench.h"

namespace {

using namespace window_bench;

// The tests run the cell and rectangle routines on an emulated machine and compare its whole
// screen with an expected copy. A typical test resets the machine for one path, paints a pattern,
// sets the cursor, takes a snapshot and clears the interrupt log before the call it examines.
// Editing just the cells that should change in the snapshot makes a stray write elsewhere show up
// as a difference. The globals use_bios and screen_segment select the path, and on the direct path
// the interrupt log has to stay empty.
class Cells : public WindowTest {};

TEST_F(Cells, CursorAndCellAtTheCursorThroughTheBios) {
    struct Case {
        const char *what;
        int16_t row, column;
    } cases[] = {
        {"on the screen", 12, 70},
        {"values past 127 read back unsigned", 200, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        set_cursor(c.row, c.column);
        int16_t row = -1, column = -1;
        read_cursor(&row, &column);
        // A sign-extended byte would turn row 200 into -56 and column 250 into -6.
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }

    fresh_machine();
    set_cursor(12, 70);
    // Only the low bytes count.
    bios_write_cell(0x141, 0x21E);
    // The low byte of a cell is the character, the high byte its attribute: 41h and 1Eh give
    // 1E41h.
    EXPECT_EQ(host::cell(12, 70), 0x1E41);
    EXPECT_EQ(hardware_cursor(), Position(12, 70));
    EXPECT_EQ(bios_read_cell(), 0x1E41);
    EXPECT_EQ(host::cell(12, 71), 0x0720);
}

TEST_F(Cells, PutCellWritesOneCellAndKeepsTheCursor) {
    for (const Path &path : PATHS) {
        SCOPED_TRACE(path.name);
        fresh_machine(path);
        fill_pattern();
        set_cursor(3, 7);
        Screen expected = snapshot();
        // Cleared after set_cursor, so that the log checked below holds nothing but the calls of
        // put_cell.
        host::clear_interrupt_log();

        // The attribute comes before the character here, the reverse of bios_write_cell and
        // fill_rect: 1Eh and 51h become 1E51h.
        put_cell(10, 79, 0x31E, 0x251);

        at(expected, 10, 79) = 0x1E51;
        EXPECT_EQ(screen_diff(expected, snapshot()), "");
        EXPECT_EQ(hardware_cursor(), Position(3, 7));
        if (!path.use_bios) {
            EXPECT_TRUE(host::interrupt_log().empty());
        }
    }
}

TEST_F(Cells, FillRectWritesExactlyTheRectangle) {
    struct Case {
        const char *what;
        // Both ends are inclusive, so left 10 with right 9 means no columns and top 6 with bottom
        // 5 means no rows.
        int16_t top, left, bottom, right;
    } cases[] = {
        {"one cell", 5, 5, 5, 5},
        {"block", 2, 10, 4, 13},
        {"full-width rows are consecutive memory", 7, 0, 8, 79},
        {"bottom-right corner of the screen", 23, 78, 24, 79},
        {"no columns", 3, 10, 6, 9},
        {"no rows", 6, 10, 5, 20},
    };
    for (const Path &path : PATHS) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.what);
            fresh_machine(path);
            fill_pattern();
            set_cursor(1, 2);
            Screen expected = snapshot();
            host::clear_interrupt_log();

            fill_rect(c.top, c.left, c.bottom, c.right, 0x1B0, 0x22C);

            for (int row = c.top; row <= c.bottom; ++row)
                for (int column = c.left; column <= c.right; ++column)
                    at(expected, row, column) = 0x2CB0;
            EXPECT_EQ(screen_diff(expected, snapshot()), "");
            bool empty = c.bottom < c.top || c.right < c.left;
            if (!path.use_bios) {
                EXPECT_TRUE(host::interrupt_log().empty());
            } else if (!empty) {
                // The BIOS path leaves the cursor on the first cell of the last row, (4, 10) for
                // the block case.
                EXPECT_EQ(hardware_cursor(), Position(c.bottom, c.left));
            }
            if (empty) {
                // Function 09h writes characters at the cursor; an empty rectangle must not reach
                // it, not even with a count of zero.
                EXPECT_EQ(video_calls(0x09), 0);
            }
        }
    }
}

TEST_F(Cells, SavedRectHoldsTheCellsRowByRowAndRestoresThem) {
    for (const Path &path : PATHS) {
        SCOPED_TRACE(path.name);
        fresh_machine(path);
        fill_pattern();
        Screen before = snapshot();
        set_cursor(1, 2);
        host::clear_interrupt_log();

        SavedRect *block = save_rect(3, 5, 6, 9);

        ASSERT_NE(block, nullptr);
        EXPECT_EQ(host::live_blocks(), 1u);
        // Four words for the edges plus 4 x 5 cells, two bytes apiece, make 48 bytes in one block.
        EXPECT_EQ(host::live_bytes(), (4u + 4u * 5u) * 2u);
        EXPECT_EQ(block->top, 3);
        EXPECT_EQ(block->left, 5);
        EXPECT_EQ(block->bottom, 6);
        EXPECT_EQ(block->right, 9);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            // Cells lie row after row without gaps: i = 7 is row 4, column 7.
            EXPECT_EQ(block->cells[i], pattern_cell(3 + i / 5, 5 + i % 5));
        }
        EXPECT_EQ(screen_diff(before, snapshot()), "");
        if (path.use_bios) {
            EXPECT_EQ(hardware_cursor(), Position(6, 9));
        } else {
            EXPECT_TRUE(host::interrupt_log().empty());
        }

        // Wiping the whole screen first proves that the restored cells come from the block and
        // that nothing outside it is touched.
        fill_rect(0, 0, 24, 79, 'x', 0x07);
        set_cursor(1, 2);
        host::clear_interrupt_log();
        restore_rect(block);

        Screen expected(before.size(), 0x0778);
        for (int row = 3; row <= 6; ++row)
            for (int column = 5; column <= 9; ++column)
                at(expected, row, column) = pattern_cell(row, column);
        EXPECT_EQ(screen_diff(expected, snapshot()), "");
        // restore_rect also frees the block, so the pointer must not be used after the call.
        EXPECT_EQ(host::live_blocks(), 0u);
        if (path.use_bios) {
            EXPECT_EQ(hardware_cursor(), Position(6, 9));
        } else {
            EXPECT_TRUE(host::interrupt_log().empty());
        }
    }
}

TEST_F(Cells, BlockSavedOnOnePathRestoresOnTheOther) {
    const Path crossings[][2] = {{PATHS[0], PATHS[1]}, {PATHS[1], PATHS[0]}};
    for (const auto &crossing : crossings) {
        SCOPED_TRACE(std::string("saved on the ") + crossing[0].name + ", restored on the " +
                     crossing[1].name);
        fresh_machine(crossing[0]);
        fill_pattern();
        Screen before = snapshot();
        SavedRect *block = save_rect(10, 70, 12, 79);
        ASSERT_NE(block, nullptr);
        fill_rect(10, 70, 12, 79, ' ', 0x07);

        // Switching the globals alone keeps the screen and the live block, which the second path
        // has to take over.
        use_bios = crossing[1].use_bios;
        screen_segment = crossing[1].segment;
        restore_rect(block);

        EXPECT_EQ(screen_diff(before, snapshot()), "");
        EXPECT_EQ(host::live_blocks(), 0u);
    }
}

TEST_F(Cells, SaveRectWithoutMemoryReadsNothingAndKeepsNothing) {
    for (const Path &path : PATHS) {
        SCOPED_TRACE(path.name);
        fresh_machine(path);
        host::fail_allocation_after(0);
        host::clear_interrupt_log();

        EXPECT_EQ(save_rect(3, 5, 6, 9), nullptr);

        // The allocation has to come before the first read: on the BIOS path a read would appear
        // in this log.
        EXPECT_TRUE(host::interrupt_log().empty());
        EXPECT_EQ(host::live_blocks(), 0u);
    }
}

// With the four edge words the size is 131,080 bytes, which cut to 16 bits leaves 8, room for the
// edges and no cell.
TEST_F(Cells, RectangleTooLargeForOneBlockIsRefusedNotTruncated) {
    // 256 x 256 cells need 128 KiB: a 16-bit size would wrap to a few bytes
    // and the cells would run over the heap.
    EXPECT_EQ(save_rect(0, 0, 255, 255), nullptr);
    EXPECT_EQ(host::live_blocks(), 0u);
}

}  // namespace
