// Window text output: control codes, wrapping, immediate scrolling, tabs, centring and the scroll itself.
#include "screen/window_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen/cells.h"
#include "window_bench.h"

namespace {

using namespace window_bench;

// Sends text and control codes to an open window and checks the cells, the window's own cursor,
// the hardware cursor and the logged BIOS and DOS calls. Expected screens are edited copies of a
// snapshot taken just before the call. Output goes to top_window, so a window must be open first.
// Where a test checks the log it mostly clears it after the setup, so that only the call under
// test is counted, and several set win_status to another value beforehand to prove that the call
// itself writes it.
class WindowText : public WindowTest {};

constexpr uint8_t NOTICE_ATTR = 0x4F;

// The notice's window: interior rows 16 to 19, columns 16 to 61.
void open_notice_window() {
    // A failed ASSERT_EQ leaves only this helper, not the test that called it.
    ASSERT_EQ(open_window(15, 15, 20, 62, 3, NOTICE_ATTR, NOTICE_ATTR), 1);
}

// Tabs go to the next multiple of 8 on the screen: from 53 to 56, while from 56 the next is 64,
// past column 61, so the cursor wraps to the next row. A wrap or line feed on row 19 scrolls at
// once and the cursor stays on row 19. Backspace erases nothing; from the first column it goes to
// the last column of the row above, or of the same row when there is none above.
TEST_F(WindowText, EachCodeMovesTheCursorAndWritesOrScrolls) {
    struct Case {
        const char *what;
        int row, column;  // the cursor before, absolute
        int16_t code;
        int end_row, end_column;
        bool writes, scrolls;
    } cases[] = {
        {"letter", 17, 30, 'A', 17, 31, true, false},
        {"letter in the last column wraps", 17, 61, 'A', 18, 16, true, false},
        {"letter in the bottom-right cell scrolls at once", 19, 61, 'A', 19, 16, true, true},
        {"code 0 is a character", 16, 16, 0, 16, 17, true, false},
        {"code 6 is a character", 16, 16, 6, 16, 17, true, false},
        {"vertical tab is a character", 16, 16, 11, 16, 17, true, false},
        {"form feed is a character, not a clear", 16, 16, 12, 16, 17, true, false},
        {"byte E9h passed as a signed char", 16, 16, -23, 16, 17, true, false},
        {"bell", 17, 30, 7, 17, 30, false, false},
        {"bell in the bottom-right cell", 19, 61, 7, 19, 61, false, false},
        {"backspace", 17, 30, 8, 17, 29, false, false},
        {"backspace at the top-left cell stays on the row", 16, 16, 8, 16, 61, false, false},
        {"backspace at the start of a lower row", 18, 16, 8, 17, 61, false, false},
        {"tab from 16", 17, 16, 9, 17, 24, false, false},
        {"tab from 23", 17, 23, 9, 17, 24, false, false},
        {"tab from 53", 17, 53, 9, 17, 56, false, false},
        {"tab from 56 wraps", 17, 56, 9, 18, 16, false, false},
        {"tab from 61 wraps", 17, 61, 9, 18, 16, false, false},
        {"tab past the bottom row scrolls", 19, 58, 9, 19, 16, false, true},
        {"line feed", 17, 30, 10, 18, 16, false, false},
        {"line feed on the bottom row scrolls", 19, 30, 10, 19, 16, false, true},
        {"carriage return on the bottom row", 19, 40, 13, 19, 16, false, false},
    };
    for (const Path &path : PATHS) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.what);
            fresh_machine(path);
            fill_pattern();
            open_notice_window();
            // A marker shows whether the interior moved.
            put_cell(17, 20, 0x1E, 'M');
            // The table holds absolute positions and window_gotoxy wants interior ones, hence
            // minus 16: (17, 30) becomes (1, 14).
            ASSERT_EQ(window_gotoxy(int16_t(c.row - 16), int16_t(c.column - 16)), W_OK);
            Screen expected = snapshot();
            // Blanks the marker's old cell, then puts the marker on row 17 or, after a scroll, row
            // 16. Without a scroll the second write lands on the same cell and undoes the first,
            // so the order matters.
            at(expected, 17, 20) = word(NOTICE_ATTR, ' ');
            int shift = c.scrolls ? 1 : 0;
            at(expected, 17 - shift, 20) = word(0x1E, 'M');
            // A scroll also lifts the character just written: a letter put at (19, 61) ends up at
            // (18, 61). The cast keeps the low byte, so -23 is expected as E9h.
            if (c.writes) at(expected, c.row - shift, c.column) = word(NOTICE_ATTR, uint8_t(c.code));
            win_status = W_NO_WINDOW;
            host::clear_interrupt_log();

            EXPECT_EQ(window_putc(c.code), W_OK);

            EXPECT_EQ(win_status, W_OK);
            EXPECT_EQ(screen_diff(expected, snapshot()), "");
            EXPECT_EQ(top_window->cursor_row, c.end_row);
            EXPECT_EQ(top_window->cursor_col, c.end_column);
            EXPECT_EQ(hardware_cursor(), Position(c.end_row, c.end_column));
            // Scrolling goes through the BIOS on both paths, one call for each scroll and none
            // otherwise.
            EXPECT_EQ(video_calls(0x06), shift);
            EXPECT_EQ(host::bell_count(), c.code == 7 ? 1 : 0);
        }
    }
}

TEST_F(WindowText, BellGoesToDosCharacterOutput) {
    open_notice_window();
    host::clear_interrupt_log();
    window_putc(7);
    bool found = false;
    // DOS function 02h writes the character in DL, so a 7 there is what rings the bell. The search
    // covers the whole log because other calls may surround this one.
    for (const host::InterruptCall &call : host::interrupt_log())
        if (call.number == INT_DOS && call.in.h.ah == 0x02 && call.in.h.dl == 7) found = true;
    EXPECT_TRUE(found);
}

TEST_F(WindowText, PutsPassesEveryByteUntilTheZero) {
    open_notice_window();
    // A goes to column 16, the tab moves from 17 to 24 for B, and E9h follows at 25. The line feed
    // returns to the first column by itself, so the pair \r\n moves down just one row, to (17, 16)
    // for C.
    EXPECT_EQ(window_puts("A\tB\xE9\r\n"
                          "C"),
              W_OK);
    EXPECT_EQ(host::cell(16, 16), word(NOTICE_ATTR, 'A'));
    EXPECT_EQ(host::cell(16, 24), word(NOTICE_ATTR, 'B'));
    EXPECT_EQ(host::cell(16, 25), word(NOTICE_ATTR, 0xE9));
    EXPECT_EQ(host::cell(17, 16), word(NOTICE_ATTR, 'C'));
    EXPECT_EQ(text_at(16, 17, 23), "       ");
    EXPECT_EQ(hardware_cursor(), Position(17, 17));
}

TEST_F(WindowText, TabStopsAreAbsoluteColumnsNotCountedFromTheWindow) {
    // Interior columns 6 to 39: the stops are 8, 16, 24 and 32.
    ASSERT_EQ(open_window(2, 5, 6, 40, 0, 0x1F, 0x1F), 1);
    // From column 6 the first tab reaches 8, not 14 as it would if counted from the interior.
    // After B at 16 the cursor is at 17 and three tabs go to 24, 32 and then 40, which is past
    // column 39, so C starts the next row.
    EXPECT_EQ(window_puts("\tA\tB\t\t\tC"), W_OK);
    EXPECT_EQ(host::cell(3, 8), word(0x1F, 'A'));
    EXPECT_EQ(host::cell(3, 16), word(0x1F, 'B'));
    EXPECT_EQ(host::cell(4, 6), word(0x1F, 'C'));
    EXPECT_EQ(hardware_cursor(), Position(4, 7));
}

TEST_F(WindowText, PutsOfNothingTouchesNothing) {
    open_notice_window();
    Screen before = snapshot();
    win_status = W_NO_WINDOW;
    host::clear_interrupt_log();
    EXPECT_EQ(window_puts(""), W_OK);
    EXPECT_EQ(win_status, W_OK);
    // Not even a call to place the cursor is made for an empty string.
    EXPECT_TRUE(host::interrupt_log().empty());
    EXPECT_EQ(screen_diff(before, snapshot()), "");
}

TEST_F(WindowText, FramelessWindowWrapsAndScrollsAtItsOuterEdges) {
    ASSERT_EQ(open_window(5, 10, 6, 14, 5, 0x07, 0x1E), 1);
    // Each row holds five cells. abcde fills row 5 and fghij row 6; the j in the last cell scrolls
    // at once, so abcde is lost, fghij moves up and k starts row 6.
    EXPECT_EQ(window_puts("abcdefghijk"), W_OK);
    EXPECT_EQ(text_at(5, 9, 15), " fghij ");
    EXPECT_EQ(text_at(6, 9, 15), " k     ");
    // The row brought in by the scroll is blanked in the fill attribute 0x1E, not the border's
    // 0x07.
    EXPECT_EQ(host::cell(6, 14), word(0x1E, ' '));
    EXPECT_EQ(hardware_cursor(), Position(6, 11));
}

// The expected indents equal half of (right - left - length), taken from the outer edges and
// rounded down, or nothing when that is not positive. Framed with 31 characters: (47 - 31) / 2 =
// 8, so column 16 + 8 = 24. Frameless with 29: (47 - 29) / 2 = 9, so column 15 + 9 = 24.
TEST_F(WindowText, CentredTextOnBorderedAndFramelessWindows) {
    struct Case {
        const char *what;
        int16_t style;
        size_t length;
        int first_column;  // where the text begins on row 15 + border width
        int end_row, end_column;
    } cases[] = {
        {"31 characters, framed", 3, 31, 24, 16, 55},
        {"29 characters, framed: the odd column goes left", 3, 29, 25, 16, 54},
        {"44 characters, framed", 3, 44, 17, 16, 61},
        {"45 characters, framed: one blank fills the row", 3, 45, 17, 17, 16},
        {"46 characters fill the row exactly", 3, 46, 16, 17, 16},
        {"50 characters: no indent, wraps", 3, 50, 16, 17, 20},
        {"29 characters, frameless", 5, 29, 24, 15, 53},
        {"48 characters fill a frameless row", 5, 48, 15, 16, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        ASSERT_EQ(open_window(15, 15, 20, 62, c.style, NOTICE_ATTR, NOTICE_ATTR), 1);
        std::string text;
        // The text has no spaces, so the first non-blank cell found below marks the end of the
        // indent.
        for (size_t i = 0; i < c.length; ++i) text += char('A' + i % 26);
        int row = c.style == 5 ? 15 : 16;
        int interior_left = c.style == 5 ? 15 : 16, interior_right = c.style == 5 ? 62 : 61;
        win_status = W_NO_WINDOW;

        EXPECT_EQ(window_puts_centered(text.c_str()), W_OK);

        EXPECT_EQ(win_status, W_OK);
        // Joins the two interior rows so that wrapped text reads as one run: 50 characters are 46
        // on the first row and 4 on the next.
        std::string shown = host::row_text(row).substr(size_t(interior_left),
                                                       size_t(interior_right - interior_left + 1)) +
                            host::row_text(row + 1).substr(size_t(interior_left),
                                                           size_t(interior_right - interior_left + 1));
        EXPECT_EQ(shown.find_first_not_of(' '), size_t(c.first_column - interior_left));
        EXPECT_EQ(shown.substr(size_t(c.first_column - interior_left), c.length), text);
        EXPECT_EQ(hardware_cursor(), Position(c.end_row, c.end_column));
    }
}

TEST_F(WindowText, ScrollMovesTheInteriorOnly) {
    struct Case {
        const char *what;
        int16_t lines, up;
        const char *rows;  // the interior's three rows afterwards, one letter each
        int bios_lines;    // the count the BIOS is asked for; -1: no call
    } cases[] = {
        {"one line up", 1, 1, "bc ", 1},
        {"two lines up", 2, 1, "c  ", 2},
        {"one line down", 1, 0, " ab", 1},
        {"zero blanks the interior", 0, 1, "   ", 0},
        {"as many lines as rows blanks it", 3, 1, "   ", 3},
        {"more lines than rows: cut to the rows", 200, 0, "   ", 3},
        {"a negative count moves nothing", -1, 1, "abc", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        fill_pattern();
        // Interior rows 6 to 8, columns 11 to 19.
        ASSERT_EQ(open_window(5, 10, 9, 20, 0, 0x1F, 0x2E), 1);
        // Gives each row its own letter in 0x70, an attribute the window does not use, so moved
        // rows and rows blanked in 0x2E can be told apart.
        for (int16_t i = 0; i < 3; ++i) fill_rect(int16_t(6 + i), 11, int16_t(6 + i), 19, 'a' + i, 0x70);
        ASSERT_EQ(window_gotoxy(1, 4), W_OK);
        Screen expected = snapshot();
        for (int i = 0; i < 3; ++i)
            for (int column = 11; column <= 19; ++column)
                at(expected, 6 + i, column) =
                    c.rows[i] == ' ' ? word(0x2E, ' ') : word(0x70, uint8_t(c.rows[i]));

        host::clear_interrupt_log();

        EXPECT_EQ(scroll_window(c.lines, c.up), W_OK);

        // A count of 0 goes to the BIOS as it is and blanks the area, while 200 is cut to the 3
        // interior rows. A negative count still returns W_OK but makes no call.
        const auto &log = host::interrupt_log();
        if (c.bios_lines < 0) {
            EXPECT_TRUE(log.empty());
        } else {
            // Stops here if the log is empty, since log[0] is read next. Exactly one call also
            // means that scrolling does not place the cursor again.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].in.h.ah, c.up ? 0x06 : 0x07);
            EXPECT_EQ(log[0].in.h.al, c.bios_lines);
        }

        EXPECT_EQ(screen_diff(expected, snapshot()), "");
        // The cursor stays where window_gotoxy(1, 4) put it, 6 + 1 and 11 + 4; it does not follow
        // the text that moved.
        EXPECT_EQ(top_window->cursor_row, 7);
        EXPECT_EQ(top_window->cursor_col, 15);
        EXPECT_EQ(hardware_cursor(), Position(7, 15));
    }
}

// The stop lies beyond the column even when the column is itself a stop: 8 gives 16. Nothing is
// cut at an edge, as 72 giving 80 shows, so the caller has to handle a stop outside its window.
TEST_F(WindowText, TabStopsAreMultiplesOfTheWidth) {
    struct Case {
        int16_t column, width, stop;
    } cases[] = {
        {0, 8, 8}, {7, 8, 8}, {8, 8, 16}, {71, 8, 72}, {72, 8, 80}, {5, 1, 6},
        // No stops without a positive width: every column is one.
        {5, 0, 6}, {5, -8, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " by " + std::to_string(c.width));
        EXPECT_EQ(next_tab_stop(c.column, c.width), c.stop);
    }
}

// A framed window on rows 4 and 5 would have its interior start at row 5 and end at row 4. Output
// to it succeeds and does nothing, for a character, a line feed and a backspace alike, so callers
// see W_OK and not an error.
TEST_F(WindowText, WindowOfFrameOnlyTakesNoText) {
    ASSERT_EQ(open_window(4, 7, 5, 12, 0, 0x1F, 0x2E), 1);
    Screen before = snapshot();
    for (int16_t code : {int16_t('x'), int16_t(10), int16_t(8)}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(window_putc(code), W_OK);
        EXPECT_EQ(screen_diff(before, snapshot()), "");
    }
    EXPECT_EQ(scroll_window(1, 1), W_OK);
    // The log is not cleared in this test, so the zero covers the line feed above as well as
    // scroll_window.
    EXPECT_EQ(video_calls(0x06), 0);
    EXPECT_EQ(screen_diff(before, snapshot()), "");
}

TEST_F(WindowText, BiosPathWritesAtTheWindowCursorAfterAWindowAboveCloses) {
    fresh_machine(PATHS[1]);
    ASSERT_EQ(open_window(2, 2, 10, 30, 0, 0x1F, 0x1F), 1);
    ASSERT_EQ(open_window(5, 40, 12, 70, 0, 0x4F, 0x4F), 2);
    ASSERT_EQ(close_window(), W_OK);
    // Closing leaves the hardware cursor on the closed window's corner.
    ASSERT_EQ(hardware_cursor(), Position(12, 70));

    // The hardware cursor is on the closed window's corner, so the call has to move it to the
    // window's own cursor, (3, 3), before the BIOS writes. Otherwise the Z would appear at (12,
    // 70), which is checked to be still a blank.
    EXPECT_EQ(window_putc('Z'), W_OK);

    EXPECT_EQ(host::cell(3, 3), word(0x1F, 'Z'));
    EXPECT_EQ(host::cell(12, 70), 0x0720);
    EXPECT_EQ(hardware_cursor(), Position(3, 4));
}

TEST_F(WindowText, EveryOperationWithoutAWindowReportsNoWindow) {
    // Wrapping each call in a function without arguments lets operations with different parameters
    // share one loop.
    struct Case {
        const char *what;
        std::function<int16_t()> call;
    } cases[] = {
        {"window_putc", [] { return window_putc('A'); }},
        {"window_putc line feed", [] { return window_putc(10); }},
        {"window_puts", [] { return window_puts("A"); }},
        {"window_puts_centered", [] { return window_puts_centered("A"); }},
        {"scroll_window", [] { return scroll_window(1, 1); }},
        {"window_gotoxy", [] { return window_gotoxy(0, 0); }},
        {"close_window", [] { return close_window(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        fill_pattern();
        Screen before = snapshot();
        // Starts from W_OK, so the W_NO_WINDOW read afterwards must come from the call.
        win_status = W_OK;
        host::clear_interrupt_log();

        EXPECT_EQ(c.call(), W_NO_WINDOW);

        EXPECT_EQ(win_status, W_NO_WINDOW);
        // The check for a window has to come before any BIOS or DOS call, even for a line feed or
        // a cursor move.
        EXPECT_TRUE(host::interrupt_log().empty());
        EXPECT_EQ(screen_diff(before, snapshot()), "");
    }
}

}  // namespace
