// Window text output: a small teletype confined to the top window's interior.
#include "screen/window_text.h"

#include "platform/files.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/window_stack.h"

enum : int16_t {
    CODE_BELL = 7,
    CODE_BACKSPACE = 8,
    CODE_TAB = 9,
    CODE_LINE_FEED = 10,
    CODE_CARRIAGE_RETURN = 13,
};

// Indents come from here; no window on an 80-column screen needs more.
static const char CENTRING_SPACES[] = "                                           ";
enum : int16_t { CENTRING_MAX = sizeof CENTRING_SPACES - 1 };

struct Interior {
    int16_t top, left, bottom, right;
};

static Interior interior_of(const WindowRecord *window) {
    int16_t w = window->border_width;
    return {(int16_t)(window->top + w), (int16_t)(window->left + w),
            (int16_t)(window->bottom - w), (int16_t)(window->right - w)};
}

static void write_char(int16_t row, int16_t column, int16_t code, int16_t attribute) {
    if (!use_bios) {
        put_cell(row, column, attribute, code);
        return;
    }
    // The BIOS writes at the hardware cursor, which a closed window above this
    // one or a rectangle saved on the BIOS path may have left elsewhere.
    set_cursor(row, column);
    bios_write_cell(code, attribute);
}

int16_t window_putc(int16_t code) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    WindowRecord *window = top_window;
    Interior in = interior_of(window);
    // A window of frame only has no cell to write to and no line to scroll.
    if (in.bottom < in.top || in.right < in.left) return window_report(W_OK);
    int16_t r = window->cursor_row;
    int16_t c = window->cursor_col;

    switch (code) {
    case CODE_BELL:
        beep(CODE_BELL);
        break;
    case CODE_BACKSPACE:
        if (c == in.left) {
            c = in.right;
            if (r > in.top) --r;
        } else {
            --c;
        }
        break;
    case CODE_TAB:
        c = next_tab_stop(c, TAB_WIDTH);
        break;
    case CODE_LINE_FEED:
        ++r;
        c = in.left;
        break;
    case CODE_CARRIAGE_RETURN:
        c = in.left;
        break;
    default:
        write_char(r, c, code, window->text_attr);
        ++c;
        break;
    }

    if (c > in.right) {
        c = in.left;
        ++r;
    }
    if (r > in.bottom) {
        scroll_window(1, 1);
        r = in.bottom;
    }
    window->cursor_row = (uint8_t)r;
    window->cursor_col = (uint8_t)c;
    set_cursor(r, c);
    return window_report(W_OK);
}

int16_t window_puts(const char *text) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    for (const char *p = text; *p; ++p) window_putc((int16_t)(signed char)*p);
    return window_report(W_OK);
}

int16_t window_puts_centered(const char *text) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    size_t length = strlen(text);
    int16_t width = (int16_t)(top_window->right - top_window->left);
    int16_t indent = 0;
    if (width > 0 && length < (size_t)width) indent = (int16_t)((width - (int16_t)length) / 2);
    if (indent > CENTRING_MAX) indent = CENTRING_MAX;
    if (indent > 0) {
        char spaces[CENTRING_MAX + 1];
        memcpy(spaces, CENTRING_SPACES, (size_t)indent);
        spaces[indent] = 0;
        window_puts(spaces);
    }
    return window_puts(text);
}

int16_t scroll_window(int16_t lines, int16_t up) {
    if (window_count == 0) return window_report(W_NO_WINDOW);
    const WindowRecord *window = top_window;
    int16_t height = (int16_t)(window->scroll_bottom - window->scroll_top + 1);
    // A negative count would reach the BIOS as a large one; a rectangle with
    // no rows has nothing to move.
    if (lines < 0 || height <= 0 || window->scroll_right < window->scroll_left)
        return window_report(W_OK);
    if (lines > height) lines = height;
    Regs regs = {};
    regs.h.ah = up ? VIDEO_SCROLL_UP : VIDEO_SCROLL_DOWN;
    regs.h.al = (uint8_t)lines;
    regs.h.bh = window->fill_attr;
    regs.h.ch = window->scroll_top;
    regs.h.cl = window->scroll_left;
    regs.h.dh = window->scroll_bottom;
    regs.h.dl = window->scroll_right;
    pc_interrupt(INT_VIDEO, &regs);
    return window_report(W_OK);
}

int16_t next_tab_stop(int16_t column, int16_t width) {
    // Without a positive width every column is a stop, and there is no
    // division by zero.
    if (width < 1) width = 1;
    int16_t s = (int16_t)(column + width);
    return (int16_t)(s - s % width);
}

void beep(int16_t code) {
    Regs regs = {};
    regs.h.ah = DOS_PUT_CHAR;
    regs.h.dl = (uint8_t)code;
    pc_interrupt(INT_DOS, &regs);
}
