// Drawing the emulated text screen on a terminal: only the cells that changed since the last frame.
#include "platform/host/terminal/terminal_render.h"

#include "platform/host/cp437.h"

namespace host {

namespace {

constexpr int ATTRIBUTE_SHIFT = 8;
constexpr uint16_t CHARACTER_MASK = 0xFF;
constexpr int NO_ATTRIBUTE = -1;

const char *const CLEAR_SCREEN = "\x1b[0m\x1b[H\x1b[2J";
const char *const HIDE_CURSOR = "\x1b[?25l";
const char *const SHOW_CURSOR = "\x1b[?25h";
// Without automatic margins a glyph in the last column never scrolls the terminal.
const char *const AUTOWRAP_OFF = "\x1b[?7l";
const char *const AUTOWRAP_ON = "\x1b[?7h";
const char *const RESET_ATTRIBUTES = "\x1b[0m";

void move_to(std::string *out, int row, int column) {
    *out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

void TerminalRenderer::set_size(int rows, int columns) {
    rows_ = rows < Frame::ROWS ? rows : Frame::ROWS;
    columns_ = columns < Frame::COLUMNS ? columns : Frame::COLUMNS;
    known_ = false;
}

std::string TerminalRenderer::render(const Frame &frame) {
    bool cursor_on_screen = frame.cursor_row >= 0 && frame.cursor_row < Frame::ROWS &&
                            frame.cursor_column >= 0 && frame.cursor_column < Frame::COLUMNS;
    int top = top_;
    if (cursor_on_screen) {
        top = frame.cursor_row >= rows_ ? frame.cursor_row - rows_ + 1 : 0;
    }
    if (top > Frame::ROWS - rows_) top = Frame::ROWS - rows_;
    if (top < 0) top = 0;

    std::string cells;
    bool full = !known_ || top != top_ || frame.monochrome != shown_monochrome_;
    if (full) cells += CLEAR_SCREEN;
    int at_row = -1, at_column = -1;  // where the terminal's cursor stands; -1: unknown
    int attribute = NO_ATTRIBUTE;
    for (int view_row = 0; view_row < rows_; ++view_row) {
        int row = top + view_row;
        for (int column = 0; column < columns_; ++column) {
            uint16_t word = frame.cells[row][column];
            uint16_t &shown = shown_[row * Frame::COLUMNS + column];
            if (!full && shown == word) continue;
            shown = word;
            if (at_row != view_row || at_column != column) move_to(&cells, view_row, column);
            int cell_attribute = word >> ATTRIBUTE_SHIFT;
            CellStyle style = cell_style(uint8_t(cell_attribute), frame.monochrome, depth_);
            if (cell_attribute != attribute) {
                cells += style.sgr;
                attribute = cell_attribute;
            }
            cells += style.visible ? cp437_glyph(uint8_t(word & CHARACTER_MASK)) : " ";
            at_row = view_row;
            at_column = column + 1 < columns_ ? column + 1 : -1;
        }
    }
    known_ = true;
    top_ = top;
    shown_monochrome_ = frame.monochrome;

    int cursor_row = cursor_on_screen ? frame.cursor_row - top : -1;
    int cursor_column = frame.cursor_column;
    if (cursor_row < 0 || cursor_row >= rows_ || cursor_column >= columns_) {
        cursor_row = cursor_column = -1;
    }
    bool drew = !cells.empty();
    bool cursor_moved = cursor_row != shown_cursor_row_ || cursor_column != shown_cursor_column_;
    if (!drew && !cursor_moved) return std::string();

    std::string out;
    if (drew) {
        out += HIDE_CURSOR;
        out += AUTOWRAP_OFF;
        out += cells;
        if (attribute != NO_ATTRIBUTE) out += RESET_ATTRIBUTES;
        out += AUTOWRAP_ON;
    }
    if (cursor_row >= 0) {
        move_to(&out, cursor_row, cursor_column);
        if (drew || shown_cursor_row_ < 0) out += SHOW_CURSOR;
    } else if (!drew) {
        out += HIDE_CURSOR;
    }
    shown_cursor_row_ = cursor_row;
    shown_cursor_column_ = cursor_column;
    return out;
}

std::string TerminalRenderer::redraw(const Frame &frame) const {
    TerminalRenderer fresh(*this);
    fresh.invalidate();
    return fresh.render(frame);
}

std::string TerminalRenderer::exit_position() const {
    int last = -1;
    for (int view_row = 0; view_row < rows_; ++view_row) {
        const uint16_t *row = &shown_[(top_ + view_row) * Frame::COLUMNS];
        for (int column = 0; column < columns_; ++column) {
            uint8_t character = uint8_t(row[column] & CHARACTER_MASK);
            if (character != ' ' && character != 0 && character != 0xFF) {
                last = view_row;
                break;
            }
        }
    }
    std::string out;
    if (last + 1 < rows_) {
        move_to(&out, last + 1, 0);
    } else {
        move_to(&out, rows_ - 1, 0);
        out += '\n';
    }
    return out;
}

}  // namespace host
