// Window stack: framed windows opened over the screen and closed in reverse order.
#include "screen/window_stack.h"

#include "platform/memory.h"
#include "screen/cells.h"

WindowRecord *top_window = nullptr;
int16_t window_count = 0;
uint16_t window_serial = 0;
int16_t win_status = W_OK;

enum : int16_t { BLANK = 0x20 };

// Stored position by position, one column per style:
//           0 single  1 double  2 ─ and ║  3 ═ and │  4 blocks  5 none
const uint8_t border_chars[BORDER_POSITIONS * BORDER_STYLES] = {
    0xDA, 0xC9, 0xD6, 0xD5, 0xDC, 0x20,  // top-left corner
    0xC4, 0xCD, 0xC4, 0xCD, 0xDC, 0x20,  // top edge
    0xBF, 0xBB, 0xB7, 0xB8, 0xDC, 0x20,  // top-right corner
    0xC0, 0xC8, 0xD3, 0xD4, 0xDF, 0x20,  // bottom-left corner
    0xC4, 0xCD, 0xC4, 0xCD, 0xDF, 0x20,  // bottom edge
    0xD9, 0xBC, 0xBD, 0xBE, 0xDF, 0x20,  // bottom-right corner
    0xB3, 0xBA, 0xBA, 0xB3, 0xDD, 0x20,  // left edge
    0xB3, 0xBA, 0xBA, 0xB3, 0xDE, 0x20,  // right edge
};

int16_t window_report(int16_t status) {
    win_status = status;
    return status;
}

static int16_t glyph(int16_t position, int16_t style) {
    return border_chars[position * BORDER_STYLES + style];
}

void draw_border(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                 int16_t attribute) {
    // The table has nothing for other styles; reading past it would draw garbage.
    if (style < 0 || style >= BORDER_STYLES) return;
    put_cell(top, left, attribute, glyph(BORDER_TOP_LEFT, style));
    for (int16_t column = (int16_t)(left + 1); column < right; ++column)
        put_cell(top, column, attribute, glyph(BORDER_TOP, style));
    put_cell(top, right, attribute, glyph(BORDER_TOP_RIGHT, style));
    for (int16_t row = (int16_t)(top + 1); row < bottom; ++row) {
        put_cell(row, left, attribute, glyph(BORDER_LEFT, style));
        put_cell(row, right, attribute, glyph(BORDER_RIGHT, style));
    }
    put_cell(bottom, left, attribute, glyph(BORDER_BOTTOM_LEFT, style));
    for (int16_t column = (int16_t)(left + 1); column < right; ++column)
        put_cell(bottom, column, attribute, glyph(BORDER_BOTTOM, style));
    put_cell(bottom, right, attribute, glyph(BORDER_BOTTOM_RIGHT, style));
}

static void push(WindowRecord *record) {
    if (top_window) top_window->newer = record;
    record->older = top_window;
    record->newer = nullptr;
    top_window = record;
}

// Takes the top record off the stack; the caller frees it.
static void pop(void) {
    top_window = top_window->older;
    if (top_window) top_window->newer = nullptr;
}

uint16_t open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                     int16_t border_attr, int16_t fill_attr) {
    if (style < 0 || style >= BORDER_STYLES) {
        window_report(W_BAD_STYLE);
        return 0;
    }
    int16_t w = style == BORDER_NONE ? 0 : 1;
    if (bottom - w < top || right - w < left) {
        window_report(W_OUT_OF_RANGE);
        return 0;
    }
    WindowRecord *record = (WindowRecord *)mem_alloc(sizeof(WindowRecord));
    if (!record) {
        window_report(W_NO_MEMORY);
        return 0;
    }
    push(record);
    SavedRect *saved = save_rect(top, left, bottom, right);
    if (!saved) {
        pop();
        mem_free(record);
        window_report(W_NO_MEMORY);
        return 0;
    }
    if (w) draw_border(top, left, bottom, right, style, border_attr);
    fill_rect((int16_t)(top + w), (int16_t)(left + w), (int16_t)(bottom - w),
              (int16_t)(right - w), BLANK, fill_attr);
    // 0 reports a failed open: after the last serial the count starts at 1 again.
    if (++window_serial == 0) window_serial = 1;

    record->saved = saved;
    record->serial = window_serial;
    record->top = (uint8_t)top;
    record->left = (uint8_t)left;
    record->bottom = (uint8_t)bottom;
    record->right = (uint8_t)right;
    record->style = (uint8_t)style;
    record->fill_attr = (uint8_t)fill_attr;
    record->border_attr = (uint8_t)border_attr;
    record->border_width = (uint8_t)w;
    record->cursor_row = (uint8_t)(top + w);
    record->cursor_col = (uint8_t)(left + w);
    record->text_attr = (uint8_t)fill_attr;
    record->reserved1 = 0;
    record->reserved2 = 0;
    record->scroll_top = (uint8_t)(top + w);
    record->scroll_left = (uint8_t)(left + w);
    record->scroll_bottom = (uint8_t)(bottom - w);
    record->scroll_right = (uint8_t)(right - w);

    // The window must count as open before its cursor can be placed.
    ++window_count;
    window_gotoxy(0, 0);
    window_report(W_OK);
    return window_serial;
}

int16_t close_window(void) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    WindowRecord *record = top_window;
    restore_rect(record->saved);
    --window_count;
    pop();
    mem_free(record);
    return window_report(W_OK);
}

int16_t window_gotoxy(int16_t row, int16_t column) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    WindowRecord *window = top_window;
    int16_t w = window->border_width;
    // Negative positions would put the cursor on the frame or outside the
    // window, where text would land on screen nobody saved.
    if (row < 0 || column < 0) return window_report(W_OUT_OF_RANGE);
    // Compared in 32 bits so that a large row cannot wrap back into range.
    int32_t r = (int32_t)window->top + w + row;
    int32_t c = (int32_t)window->left + w + column;
    if (r > window->bottom - w || c > window->right - w) return window_report(W_OUT_OF_RANGE);
    window->cursor_row = (uint8_t)r;
    window->cursor_col = (uint8_t)c;
    set_cursor((int16_t)r, (int16_t)c);
    return window_report(W_OK);
}
