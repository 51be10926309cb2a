// Window stack: opening in six border styles, the size and style checks, closing in reverse order.
#include "screen/window_stack.h"

#include <gtest/gtest.h>

#include "screen/cells.h"
#include "window_bench.h"

namespace {

using namespace window_bench;

// Opens and closes windows on an emulated PC and compares the whole screen, the stack globals, the
// heap and both cursors with values worked out beforehand. A test paints a pattern, takes a
// snapshot, lets with_window turn a copy of it into the expected picture, and compares that with a
// second snapshot. The library keeps its state in globals (top_window, window_count,
// window_serial, win_status), so each table row and each display path starts with fresh_machine;
// without it the serial 1 expected from open_window would not hold. The snapshot must come before
// the call, as it also serves as the picture a close has to restore.
class WindowStack : public WindowTest {};

// All four edges are inclusive: {15, 15, 20, 62} covers 6 rows and 48 columns.
struct Rect {
    int16_t top, left, bottom, right;
};

// What a window over `screen` shows: its frame in `glyphs` (corners and edges
// in the order top-left, top, top-right, bottom-left, bottom, bottom-right,
// left, right), or none when `glyphs` is null, and a blank interior.
Screen with_window(Screen screen, Rect r, const char *glyphs, uint8_t border_attr,
                   uint8_t fill_attr) {
    // The blank covers the whole rectangle first and the frame is drawn over it, so a window
    // without interior cells needs no special case.
    for (int row = r.top; row <= r.bottom; ++row)
        for (int column = r.left; column <= r.right; ++column)
            at(screen, row, column) = word(fill_attr, ' ');
    if (!glyphs) return screen;
    auto g = [&](int position) { return word(border_attr, uint8_t(glyphs[position])); };
    // Edges run strictly between the corners. With left 7 and right 8 the loop starts at 8 and
    // ends at once, which leaves just the corners.
    for (int column = r.left + 1; column < r.right; ++column) {
        at(screen, r.top, column) = g(1);
        at(screen, r.bottom, column) = g(4);
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
        at(screen, row, r.left) = g(6);
        at(screen, row, r.right) = g(7);
    }
    at(screen, r.top, r.left) = g(0);
    at(screen, r.top, r.right) = g(2);
    at(screen, r.bottom, r.left) = g(3);
    at(screen, r.bottom, r.right) = g(5);
    return screen;
}

// Same bytes as the style 3 row of BorderGlyphsOfEachFramedStyle, in the order with_window reads
// them.
const char NOTICE_GLYPHS[] = "\xD5\xCD\xB8\xD4\xCD\xBE\xB3\xB3";

TEST_F(WindowStack, NoticeWindowOpensFramedAndClosesBackToTheScreen) {
    for (const Path &path : PATHS) {
        SCOPED_TRACE(path.name);
        fresh_machine(path);
        fill_pattern();
        Screen before = snapshot();

        // Decimal 79 is 0x4F, the attribute expected below for both frame and interior.
        EXPECT_EQ(open_window(15, 15, 20, 62, 3, 79, 79), 1);

        EXPECT_EQ(win_status, W_OK);
        EXPECT_EQ(screen_diff(with_window(before, {15, 15, 20, 62}, NOTICE_GLYPHS, 0x4F, 0x4F),
                              snapshot()),
                  "");
        EXPECT_EQ(hardware_cursor(), Position(16, 16));
        EXPECT_EQ(window_count, 1);
        // One block is the window record, the other the screen cells saved from under it.
        EXPECT_EQ(host::live_blocks(), 2u);

        EXPECT_EQ(close_window(), W_OK);

        EXPECT_EQ(win_status, W_OK);
        EXPECT_EQ(screen_diff(before, snapshot()), "");
        EXPECT_EQ(window_count, 0);
        EXPECT_EQ(top_window, nullptr);
        EXPECT_EQ(host::live_blocks(), 0u);
        // Closing does not give the number back: window_serial stays at the last one handed out.
        EXPECT_EQ(window_serial, 1);
    }
}

// In styles 0 to 3 the top and bottom edges share a glyph, and so do the two sides. Style 4 has a
// different glyph for each of the four edges, so it is the row that shows two of them swapped. The
// border and fill attributes differ for the same reason.
TEST_F(WindowStack, BorderGlyphsOfEachFramedStyle) {
    struct Case {
        int16_t style;
        const char *glyphs;
    } cases[] = {
        {0, "\xDA\xC4\xBF\xC0\xC4\xD9\xB3\xB3"},
        {1, "\xC9\xCD\xBB\xC8\xCD\xBC\xBA\xBA"},
        {2, "\xD6\xC4\xB7\xD3\xC4\xBD\xBA\xBA"},
        {3, "\xD5\xCD\xB8\xD4\xCD\xBE\xB3\xB3"},
        {4, "\xDC\xDC\xDC\xDF\xDF\xDF\xDD\xDE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        fresh_machine();
        fill_pattern();
        Screen before = snapshot();

        EXPECT_NE(open_window(2, 3, 6, 9, c.style, 0x1F, 0x70), 0);

        EXPECT_EQ(screen_diff(with_window(before, {2, 3, 6, 9}, c.glyphs, 0x1F, 0x70), snapshot()),
                  "");
    }
}

TEST_F(WindowStack, RecordOfAnOpenWindow) {
    struct Case {
        const char *what;
        int16_t style;
        uint8_t width, interior_top, interior_left, interior_bottom, interior_right;
    } cases[] = {
        {"framed", 3, 1, 16, 16, 19, 61},
        {"frameless: the interior is the whole window", 5, 0, 15, 15, 20, 62},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        fill_pattern();

        ASSERT_EQ(open_window(15, 15, 20, 62, c.style, 0x4E, 0x1F), 1);

        const WindowRecord *w = top_window;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->older, nullptr);
        EXPECT_EQ(w->newer, nullptr);
        EXPECT_EQ(w->serial, 1);
        EXPECT_EQ(w->top, 15);
        EXPECT_EQ(w->left, 15);
        EXPECT_EQ(w->bottom, 20);
        EXPECT_EQ(w->right, 62);
        EXPECT_EQ(w->style, c.style);
        EXPECT_EQ(w->border_attr, 0x4E);
        EXPECT_EQ(w->fill_attr, 0x1F);
        // Text starts out in the fill attribute, not in the border's.
        EXPECT_EQ(w->text_attr, 0x1F);
        EXPECT_EQ(w->border_width, c.width);
        // The record keeps its cursor in absolute screen coordinates, unlike window_gotoxy, which
        // counts from the interior's origin.
        EXPECT_EQ(w->cursor_row, c.interior_top);
        EXPECT_EQ(w->cursor_col, c.interior_left);
        EXPECT_EQ(w->scroll_top, c.interior_top);
        EXPECT_EQ(w->scroll_left, c.interior_left);
        EXPECT_EQ(w->scroll_bottom, c.interior_bottom);
        EXPECT_EQ(w->scroll_right, c.interior_right);
        EXPECT_EQ(w->reserved1, 0);
        EXPECT_EQ(w->reserved2, 0);
        EXPECT_EQ(hardware_cursor(), Position(c.interior_top, c.interior_left));
        ASSERT_NE(w->saved, nullptr);
        // The saved block covers the frame too, and holds what lay there.
        EXPECT_EQ(w->saved->top, 15);
        EXPECT_EQ(w->saved->left, 15);
        EXPECT_EQ(w->saved->bottom, 20);
        EXPECT_EQ(w->saved->right, 62);
        EXPECT_EQ(w->saved->cells[0], pattern_cell(15, 15));
        // Painting blanks over the current screen changes nothing only if each cell of the
        // rectangle is already a blank in 0x1F. That shows style 5 draws no frame and leaves the
        // border attribute 0x4E unused.
        if (c.style == 5) {
            EXPECT_EQ(screen_diff(with_window(snapshot(), {15, 15, 20, 62}, nullptr, 0, 0x1F),
                                  snapshot()),
                      "");
        }
    }
}

// An open that fails must leave no trace: no record linked, no serial used, no block kept, no cell
// or cursor changed. The bad sizes are the nearest misses: a framed window needs two rows and two
// columns, a frameless one just one of each.
TEST_F(WindowStack, FailedOpenChangesNothing) {
    struct Case {
        const char *what;
        Rect r;
        int16_t style;
        int32_t allocations_before_failure;  // -1: none fails
        int16_t status;
    } cases[] = {
        {"style -1", {2, 2, 8, 20}, -1, -1, W_BAD_STYLE},
        {"style 6", {2, 2, 8, 20}, 6, -1, W_BAD_STYLE},
        {"style is checked before size", {2, 2, 2, 20}, 6, -1, W_BAD_STYLE},
        {"framed, one row", {2, 2, 2, 20}, 0, -1, W_OUT_OF_RANGE},
        {"framed, one column", {2, 2, 8, 2}, 4, -1, W_OUT_OF_RANGE},
        {"frameless, bottom above top", {3, 2, 2, 20}, 5, -1, W_OUT_OF_RANGE},
        {"frameless, right left of left", {2, 3, 8, 2}, 5, -1, W_OUT_OF_RANGE},
        {"no memory for the record", {2, 2, 8, 20}, 0, 0, W_NO_MEMORY},
        {"no memory for the saved cells", {2, 2, 8, 20}, 0, 1, W_NO_MEMORY},
    };
    for (const Path &path : PATHS) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.what);
            fresh_machine(path);
            fill_pattern();
            // A window beneath shows that the stack is left as it was.
            ASSERT_EQ(open_window(10, 30, 14, 50, 1, 0x1F, 0x1F), 1);
            WindowRecord *beneath = top_window;
            Screen before = snapshot();
            size_t blocks = host::live_blocks(), bytes = host::live_bytes();
            // Parks the cursor away from (11, 31), where opening the window beneath put it, so
            // that a failed open which moves it is noticed.
            set_cursor(24, 0);
            // 0 fails the first allocation, the record. 1 lets the record through and fails the
            // saved cells, so the record has to be freed again for the block and byte counts to
            // match.
            host::fail_allocation_after(c.allocations_before_failure);

            EXPECT_EQ(open_window(c.r.top, c.r.left, c.r.bottom, c.r.right, c.style, 0x4F, 0x4F),
                      0);

            EXPECT_EQ(win_status, c.status);
            EXPECT_EQ(top_window, beneath);
            EXPECT_EQ(beneath->newer, nullptr);
            EXPECT_EQ(window_count, 1);
            // The next window that opens will therefore get serial 2, with no gap for the failure.
            EXPECT_EQ(window_serial, 1);
            EXPECT_EQ(host::live_blocks(), blocks);
            EXPECT_EQ(host::live_bytes(), bytes);
            EXPECT_EQ(screen_diff(before, snapshot()), "");
            EXPECT_EQ(hardware_cursor(), Position(24, 0));
        }
    }
}

TEST_F(WindowStack, SmallestWindowsThatOpen) {
    struct Case {
        const char *what;
        Rect r;
        int16_t style;
        const char *glyphs;
        int cursor_row, cursor_col;
    } cases[] = {
        {"frameless single cell", {4, 7, 4, 7}, 5, nullptr, 4, 7},
        {"framed 2 x 2: corners only", {4, 7, 5, 8}, 0, "\xDA\xC4\xBF\xC0\xC4\xD9\xB3\xB3", 5, 8},
        {"framed 2 rows: no sides", {4, 7, 5, 12}, 1, "\xC9\xCD\xBB\xC8\xCD\xBC\xBA\xBA", 5, 8},
        {"framed 2 columns: no edges", {4, 7, 9, 8}, 2, "\xD6\xC4\xB7\xD3\xC4\xBD\xBA\xBA", 5, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        fill_pattern();
        Screen before = snapshot();
        set_cursor(24, 0);

        EXPECT_EQ(open_window(c.r.top, c.r.left, c.r.bottom, c.r.right, c.style, 0x1F, 0x2E), 1);

        EXPECT_EQ(win_status, W_OK);
        EXPECT_EQ(screen_diff(with_window(before, c.r, c.glyphs, 0x1F, 0x2E), snapshot()), "");
        ASSERT_NE(top_window, nullptr);
        // The record's cursor is set to one row and column inside the corner even when that cell
        // belongs to the frame: the 2 x 2 window at (4, 7) gets (5, 8), its own bottom-right
        // corner.
        EXPECT_EQ(top_window->cursor_row, c.cursor_row);
        EXPECT_EQ(top_window->cursor_col, c.cursor_col);
        // With no interior cell to go to, the hardware cursor stays.
        bool empty = c.glyphs && (c.r.bottom - c.r.top < 2 || c.r.right - c.r.left < 2);
        // A framed window whose edges are 1 apart is all frame. For {4, 7, 9, 8} the columns
        // differ by 1, so the hardware cursor stays at (24, 0). The single frameless cell has no
        // glyphs, counts as interior, and takes the cursor to (4, 7).
        EXPECT_EQ(hardware_cursor(), empty ? Position(24, 0) : Position(c.cursor_row, c.cursor_col));
        EXPECT_EQ(close_window(), W_OK);
        EXPECT_EQ(screen_diff(before, snapshot()), "");
    }
}

// A number is not reused after its window closes, so the second window is 2 although the stack was
// empty again.
TEST_F(WindowStack, SerialNumbersOnlyGrow) {
    EXPECT_EQ(open_window(1, 1, 5, 5, 0, 7, 7), 1);
    EXPECT_EQ(close_window(), W_OK);
    EXPECT_EQ(open_window(1, 1, 5, 5, 0, 7, 7), 2);
    EXPECT_EQ(open_window(2, 2, 6, 6, 0, 7, 7), 3);
    EXPECT_EQ(top_window->serial, 3);
    EXPECT_EQ(top_window->older->serial, 2);
    EXPECT_EQ(window_serial, 3);
}

TEST_F(WindowStack, SerialNumbersSkipZeroWhenTheyWrap) {
    // window_serial holds the last number given, so the next open gets 0xFFFF. The one after would
    // be 0, which open_window returns for failure, and goes on to 1.
    window_serial = 0xFFFE;
    EXPECT_EQ(open_window(1, 1, 5, 5, 0, 7, 7), 0xFFFF);
    EXPECT_EQ(close_window(), W_OK);
    EXPECT_EQ(open_window(1, 1, 5, 5, 0, 7, 7), 1) << "0 would read as a failed open";
    EXPECT_EQ(win_status, W_OK);
    EXPECT_EQ(top_window->serial, 1);
    EXPECT_EQ(close_window(), W_OK);
}

TEST_F(WindowStack, OverlappingWindowsCloseInReverse) {
    for (const Path &path : PATHS) {
        SCOPED_TRACE(path.name);
        fresh_machine(path);
        fill_pattern();
        Screen bare = snapshot();
        ASSERT_EQ(open_window(3, 5, 12, 40, 1, 0x1F, 0x17), 1);
        WindowRecord *first = top_window;
        // Taken with the first window open: the two share rows 8 to 12 and columns 20 to 40, so
        // closing the second must bring back part of the first one's frame and interior, not the
        // bare pattern.
        Screen under_second = snapshot();
        ASSERT_EQ(open_window(8, 20, 18, 60, 0, 0x4F, 0x47), 2);
        WindowRecord *second = top_window;
        EXPECT_EQ(first->newer, second);
        EXPECT_EQ(second->older, first);
        EXPECT_EQ(window_count, 2);

        EXPECT_EQ(close_window(), W_OK);
        EXPECT_EQ(screen_diff(under_second, snapshot()), "");
        EXPECT_EQ(top_window, first);
        // The link to the closed window must be cleared, as its record has been freed.
        EXPECT_EQ(first->newer, nullptr);
        EXPECT_EQ(window_count, 1);

        EXPECT_EQ(close_window(), W_OK);
        EXPECT_EQ(screen_diff(bare, snapshot()), "");
        EXPECT_EQ(top_window, nullptr);
        EXPECT_EQ(window_count, 0);
        EXPECT_EQ(host::live_blocks(), 0u);
        EXPECT_EQ(window_serial, 2);
    }
}

// The failed close leaves W_NO_WINDOW in win_status, and the next successful open has to overwrite
// it.
TEST_F(WindowStack, CloseOnAnEmptyStackThenOpenStillWorks) {
    EXPECT_EQ(close_window(), W_NO_WINDOW);
    EXPECT_EQ(win_status, W_NO_WINDOW);
    EXPECT_EQ(window_count, 0);
    EXPECT_EQ(open_window(15, 15, 20, 62, 3, 79, 79), 1);
    EXPECT_EQ(win_status, W_OK);
}

// Row and column count from the interior's origin: (3, 45) in the framed window is 16 + 3 = 19 and
// 16 + 45 = 61, its last cell. Row 32767 plus 16 exceeds a signed 16-bit value; cut to that size
// it would turn negative and pass a test against the bottom edge alone.
TEST_F(WindowStack, GotoxyWithinTheInteriorOnly) {
    struct Case {
        const char *what;
        int16_t style, row, column, status;
        int cursor_row, cursor_col;  // where both cursors are afterwards
    } cases[] = {
        {"framed origin", 3, 0, 0, W_OK, 16, 16},
        {"framed last cell", 3, 3, 45, W_OK, 19, 61},
        {"row of the bottom frame", 3, 4, 0, W_OUT_OF_RANGE, 17, 17},
        {"column of the right frame", 3, 0, 46, W_OUT_OF_RANGE, 17, 17},
        {"row above the interior", 3, -1, 0, W_OUT_OF_RANGE, 17, 17},
        {"column left of the interior", 3, 0, -1, W_OUT_OF_RANGE, 17, 17},
        {"row far below does not wrap back", 3, 32767, 0, W_OUT_OF_RANGE, 17, 17},
        {"frameless origin is the outer corner", 5, 0, 0, W_OK, 15, 15},
        {"frameless last cell", 5, 5, 47, W_OK, 20, 62},
        {"frameless past the bottom", 5, 6, 0, W_OUT_OF_RANGE, 16, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        ASSERT_EQ(open_window(15, 15, 20, 62, c.style, 79, 79), 1);
        // Gives the cursor a known place off the origin, (17, 17) framed or (16, 16) frameless,
        // where a refused move must leave it.
        ASSERT_EQ(window_gotoxy(1, 1), W_OK);

        EXPECT_EQ(window_gotoxy(c.row, c.column), c.status);

        EXPECT_EQ(win_status, c.status);
        EXPECT_EQ(top_window->cursor_row, c.cursor_row);
        EXPECT_EQ(top_window->cursor_col, c.cursor_col);
        EXPECT_EQ(hardware_cursor(), Position(c.cursor_row, c.cursor_col));
    }
}

}  // namespace
