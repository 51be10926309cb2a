// A random sequence of opens, writes, scrolls, cursor moves and closes on
// the emulated PC, with allocations failing where the input says. After each
// step the stack, the statuses and the screen are what a model of the stack
// expects; after the last close the screen is as it began and no block is left.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/host/emulated_pc/machine_state.h"
#include "platform/pc.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"
#include "screen/winlib.h"

namespace {

// The input bytes drive a list of steps, and each step calls the window library and then compares
// the result with one worked out here. The entry point puts the machine and the library's globals
// in a known state before the first step. A step takes a snapshot of what it may disturb, makes
// the call, and checks the status, the cells and the cursor. Successful opens push onto the model
// and successful closes pop it, so its last element stands for top_window in every later check.
constexpr int CELLS = host::SCREEN_ROWS * host::SCREEN_COLUMNS;
using Screen = std::array<uint16_t, CELLS>;

// As a non-template it is preferred to std::array's own operator, so whole-screen comparisons
// carry no coverage hooks.
HARNESS_ONLY bool operator==(const Screen &a, const Screen &b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The displayed cells, straight from the emulated memory (no cell passes
// 64 KiB, so no address wraps).
HARNESS_ONLY Screen screen()
{
    Screen cells;
    // A segment counts 16-byte paragraphs: segment 0xB800, for example, starts at byte 0xB8000.
    const uint8_t *display = host::machine().memory.data() + uint32_t(host::display_segment()) * 16;
    std::memcpy(cells.data(), display, sizeof cells);
    return cells;
}

struct Rect {
    int top, left, bottom, right;
    // All four edges belong to the rectangle. One whose bottom is top - 1 holds no cell, so
    // same_outside then allows no change at all.
    bool holds(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
};

struct ModelWindow {
    Rect outer;
    // The outer rectangle itself without a border, else one cell in from each side; it may then be
    // empty.
    Rect interior;
    uint16_t serial;
    Screen beneath;  // the screen when it opened
};

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    // Past the end it gives zeros, so a step whose bytes run out still completes with defined
    // values.
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// Only cells inside `allowed` may differ between two screens.
HARNESS_ONLY bool same_outside(const Screen &a, const Screen &b, const Rect &allowed)
{
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        for (int column = 0; column < host::SCREEN_COLUMNS; ++column)
            if (!allowed.holds(row, column) && a[row * host::SCREEN_COLUMNS + column] !=
                                                    b[row * host::SCREEN_COLUMNS + column])
                return false;
    return true;
}

// top_window's chain runs down through `older` to the first window opened,
// each link answered by `newer`, and holds the model's windows.
void check_stack(const std::vector<ModelWindow> &model)
{
    FUZZ_CHECK(window_count == static_cast<int16_t>(model.size()));
    const WindowRecord *record = top_window;
    const WindowRecord *above = nullptr;
    // Counts down from the newest window: with three windows k is 2, 1, 0. The test comes before
    // the decrement, so an empty model skips the loop.
    for (size_t k = model.size(); k-- > 0;) {
        FUZZ_CHECK(record != nullptr);
        FUZZ_CHECK(record->newer == above);
        FUZZ_CHECK(record->serial == model[k].serial);
        FUZZ_CHECK(record->top == model[k].outer.top && record->bottom == model[k].outer.bottom);
        FUZZ_CHECK(record->left == model[k].outer.left && record->right == model[k].outer.right);
        above = record;
        record = record->older;
    }
    // The oldest window must end the chain; with an empty model this checks that top_window itself
    // is null.
    FUZZ_CHECK(record == nullptr);
}

void open_step(Input &in, std::vector<ModelWindow> &model)
{
    int top = in.next() % host::SCREEN_ROWS;
    int left = in.next() % host::SCREEN_COLUMNS;
    // Ranges from top - 1 to the last screen row. With 25 rows and top 24 the divisor is 2, giving
    // 23 or 24; it never reaches zero.
    int bottom = top + in.next() % (host::SCREEN_ROWS + 1 - top) - 1;    // may lie above top
    int right = left + in.next() % (host::SCREEN_COLUMNS + 1 - left) - 1;
    int style = in.next() % 8 - 1;  // -1 and 6 are refused
    uint8_t border_attr = in.next();
    uint8_t fill_attr = in.next();
    int failing = in.next() % 4;  // 0: the record's allocation fails, 1: the saved cells', else none
    host::fail_allocation_after(failing < 2 ? failing : -1);

    const Screen before = screen();
    const std::size_t blocks = host::live_blocks();
    const uint16_t serial_before = window_serial;
    int w = style == BORDER_NONE ? 0 : 1;
    // The order of the tests matters when several reasons apply: style first, then size, then
    // memory. A bordered window needs at least two rows and two columns, and at exactly two its
    // interior is empty: top 5, bottom 6 gives interior rows 6 to 5.
    int16_t expected = style < 0 || style > 5                ? W_BAD_STYLE
                       : bottom - w < top || right - w < left ? W_OUT_OF_RANGE
                       : failing < 2                          ? W_NO_MEMORY
                                                              : W_OK;
    uint16_t serial = open_window(int16_t(top), int16_t(left), int16_t(bottom), int16_t(right),
                                  int16_t(style), border_attr, fill_attr);
    // A refused open may not have reached the armed failure, which would otherwise strike a later
    // step.
    host::fail_allocation_after(-1);
    FUZZ_CHECK(win_status == expected);
    // A refused open must leave no trace: no serial used up, no block kept, no cell changed.
    if (expected != W_OK) {
        FUZZ_CHECK(serial == 0);
        FUZZ_CHECK(window_serial == serial_before);
        FUZZ_CHECK(host::live_blocks() == blocks);
        FUZZ_CHECK(screen() == before);
        return;
    }
    FUZZ_CHECK(serial == uint16_t(serial_before + 1) && serial == window_serial);
    Rect outer{top, left, bottom, right};
    Rect interior{top + w, left + w, bottom - w, right - w};
    const Screen after = screen();
    FUZZ_CHECK(same_outside(before, after, outer));
    // Each interior cell is a blank with the attribute in the high byte: fill 0x1F gives 0x1F20.
    for (int row = interior.top; row <= interior.bottom; ++row)
        for (int column = interior.left; column <= interior.right; ++column)
            FUZZ_CHECK(after[row * host::SCREEN_COLUMNS + column] == (fill_attr << 8 | 0x20));
    FUZZ_CHECK(top_window->cursor_row == interior.top && top_window->cursor_col == interior.left);
    // The record's cursor is checked even for an empty interior, but the displayed cursor only
    // when there is a cell to put it on.
    if (interior.bottom >= interior.top && interior.right >= interior.left)
        FUZZ_CHECK(host::cursor().row == interior.top && host::cursor().column == interior.left);
    model.push_back({outer, interior, serial, before});
}

void close_step(std::vector<ModelWindow> &model)
{
    const Screen before = screen();
    const std::size_t blocks = host::live_blocks();
    int16_t status = close_window();
    if (model.empty()) {
        FUZZ_CHECK(status == W_NO_WINDOW && win_status == W_NO_WINDOW);
        FUZZ_CHECK(screen() == before);
        return;
    }
    FUZZ_CHECK(status == W_OK && win_status == W_OK);
    // The whole screen can be compared, because later steps were held to this window's interior or
    // were undone by their own close.
    FUZZ_CHECK(screen() == model.back().beneath);
    // An open window owns two blocks, its record and its saved cells.
    FUZZ_CHECK(host::live_blocks() == blocks - 2);
    model.pop_back();
}

void gotoxy_step(Input &in, const std::vector<ModelWindow> &model)
{
    // The signed cast lets negative positions be tried too.
    int row = int8_t(in.next());
    int column = int8_t(in.next());
    const host::Cursor cursor = host::cursor();
    // With no window open top_window is null and must not be read.
    const uint8_t cursor_row = model.empty() ? 0 : top_window->cursor_row;
    const uint8_t cursor_col = model.empty() ? 0 : top_window->cursor_col;
    int16_t status = window_gotoxy(int16_t(row), int16_t(column));
    FUZZ_CHECK(status == win_status);
    if (model.empty()) {
        FUZZ_CHECK(status == W_NO_WINDOW);
        return;
    }
    const Rect &in_rect = model.back().interior;
    int r = in_rect.top + row;
    int c = in_rect.left + column;
    // Positions count from the interior's corner: row 3 in an interior starting at row 5 is screen
    // row 8. In an empty interior even 0, 0 is refused, and a refusal must move neither cursor.
    if (row < 0 || column < 0 || r > in_rect.bottom || c > in_rect.right) {
        FUZZ_CHECK(status == W_OUT_OF_RANGE);
        FUZZ_CHECK(top_window->cursor_row == cursor_row && top_window->cursor_col == cursor_col);
        FUZZ_CHECK(host::cursor().row == cursor.row && host::cursor().column == cursor.column);
        return;
    }
    FUZZ_CHECK(status == W_OK);
    FUZZ_CHECK(top_window->cursor_row == r && top_window->cursor_col == c);
    FUZZ_CHECK(host::cursor().row == r && host::cursor().column == c);
}

// Text and scrolls land in the top window's interior and nowhere else.
void write_step(Input &in, const std::vector<ModelWindow> &model)
{
    char text[17];
    int length = in.next() % 17;
    for (int k = 0; k < length; ++k) {
        uint8_t code = in.next();
        // A zero byte would end the text early, so it becomes 'x'. With length 0, window_putc gets
        // the terminator, code 0.
        text[k] = char(code ? code : 'x');
    }
    text[length] = '\0';
    const Screen before = screen();
    int16_t status;
    switch (in.next() % 4) {
    case 0: status = window_putc(uint8_t(text[0])); break;
    case 1: status = window_puts_centered(text); break;
    // The remainder keeps the sign, so counts run from -29 to 29: byte 0xE0 is -32 and gives -2.
    case 2: status = scroll_window(int16_t(int8_t(in.next()) % 30), int16_t(in.next() & 1)); break;
    default: status = window_puts(text); break;
    }
    FUZZ_CHECK(status == win_status);
    if (model.empty()) {
        FUZZ_CHECK(status == W_NO_WINDOW);
        FUZZ_CHECK(screen() == before);
        return;
    }
    FUZZ_CHECK(status == W_OK);
    FUZZ_CHECK(same_outside(before, screen(), model.back().interior));
    const Rect &interior = model.back().interior;
    if (interior.bottom >= interior.top && interior.right >= interior.left) {
        FUZZ_CHECK(top_window->cursor_row >= interior.top && top_window->cursor_row <= interior.bottom);
        FUZZ_CHECK(top_window->cursor_col >= interior.left && top_window->cursor_col <= interior.right);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    host::machine_reset();
    host::console_use(host::ConsoleOutput::stream, host::ConsoleInput::stream, nullptr, nullptr);
    // These globals outlive a run in the same process; without the reset, one input's result would
    // depend on the inputs before it.
    top_window = nullptr;
    window_count = 0;
    window_serial = 0;
    win_status = W_OK;
    use_bios = in.next() & 1;
    screen_segment = host::display_segment();
    // A screen that differs from cell to cell, so that a misplaced cell shows.
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        for (int column = 0; column < host::SCREEN_COLUMNS; ++column) {
            int index = row * host::SCREEN_COLUMNS + column;
            // Attributes run from 0x10 to 0x7E and characters from '!' to 'z', so no cell looks
            // like a blank. The pair repeats only after 3330 cells; cell 200 holds 0x6935.
            pc_poke_word(screen_segment, uint16_t(index * 2), uint16_t((0x10 + index % 0x6F) << 8 | ('!' + index % 90)));
        }
    const Screen first = screen();

    std::vector<ModelWindow> model;
    // The step limit bounds the time and the nesting that a long input can cause.
    for (int steps = 0; in.more() && steps < 64; ++steps) {
        switch (in.next() % 5) {
        case 0: open_step(in, model); break;
        case 1: close_step(model); break;
        case 2: gotoxy_step(in, model); break;
        default: write_step(in, model); break;
        }
        check_stack(model);
    }
    // Each close either pops the model or aborts, so this loop ends.
    while (!model.empty())
        close_step(model);
    check_stack(model);
    FUZZ_CHECK(screen() == first);
    FUZZ_CHECK(host::live_blocks() == 0);
    return 0;
}
