// Drawing the emulated text screen on a terminal: per frame only the cells that changed, in the fewest bytes.
#include "platform/host/terminal/terminal_render.h"

#include "platform/host/cp437.h"

namespace host {

namespace {

constexpr int ATTRIBUTE_SHIFT = 8;
constexpr uint16_t CHARACTER_MASK = 0xFF;
constexpr uint8_t BACKGROUND_BITS = 0x70;
// A cell that erasing left in the terminal's default look.
constexpr uint32_t ERASED = 0x10000;
// Writing again at most this many unchanged cells may stand for a move.
constexpr int LONGEST_REWRITE = 8;
// Erasing the rest of a row ("\x1b[K") against writing its changed blanks:
// each cell costs a byte, each gap between them a move of about this many.
constexpr int ERASE_LINE_BYTES = 3;
constexpr int GAP_BYTES = 4;

const char CLEAR_SCREEN[] = "\x1b[2J";
const char ERASE_LINE[] = "\x1b[K";
const char HIDE_CURSOR[] = "\x1b[?25l";
const char SHOW_CURSOR[] = "\x1b[?25h";
// Without automatic margins a glyph in the last column never scrolls the terminal.
const char AUTOWRAP_OFF[] = "\x1b[?7l";
const char RESET[] = "\x1b[0m";

uint8_t attribute_of(uint16_t word) { return uint8_t(word >> ATTRIBUTE_SHIFT); }
uint8_t character_of(uint16_t word) { return uint8_t(word & CHARACTER_MASK); }

void csi(std::string *out, int number, char final) {
    *out += "\x1b[";
    if (number != 1) *out += std::to_string(number);
    *out += final;
}

std::string cursor_position(int row, int column) {
    std::string out = "\x1b[";
    if (row > 0) out += std::to_string(row + 1);
    if (column > 0) out += ";" + std::to_string(column + 1);
    return out + "H";
}

// From column `from` (-1: unknown) to `to` on the same row.
std::string horizontal(int from, int to) {
    if (from == to) return std::string();
    if (to == 0) return "\r";
    std::string best = "\x1b[" + std::to_string(to + 1) + "G";
    std::string from_start = "\r";
    csi(&from_start, to, 'C');
    if (from_start.size() < best.size()) best = from_start;
    if (from < 0) return best;
    std::string relative;
    if (to > from) {
        csi(&relative, to - from, 'C');
    } else if (from - to <= 2) {
        relative.assign(std::size_t(from - to), '\b');
    } else {
        csi(&relative, from - to, 'D');
    }
    return relative.size() < best.size() ? relative : best;
}

// From row `from` to `to`, the column kept.
std::string vertical(int from, int to) {
    std::string out;
    if (to > from) {
        int down = to - from;
        std::string by_csi;
        csi(&by_csi, down, 'B');
        // Line feeds never scroll here: the target row is on the screen.
        out = down <= int(by_csi.size()) ? std::string(std::size_t(down), '\n') : by_csi;
    } else if (to < from) {
        csi(&out, from - to, 'A');
    }
    return out;
}

void add_parameter(std::string *parameters, const std::string &parameter) {
    if (!parameters->empty()) *parameters += ';';
    *parameters += parameter;
}

// The parameters that set `look` after a reset.
std::string from_reset(const CellLook &look) {
    std::string parameters = "0";
    if (look.bold) add_parameter(&parameters, "1");
    if (look.underline) add_parameter(&parameters, "4");
    if (look.reverse) add_parameter(&parameters, "7");
    if (!look.foreground.empty()) add_parameter(&parameters, look.foreground);
    if (!look.background.empty()) add_parameter(&parameters, look.background);
    return parameters;
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColourDepth depth, bool erase_keeps_colour, bool erases_characters)
    : depth_(depth), erase_keeps_colour_(erase_keeps_colour), erases_characters_(erases_characters) {
    plain_.erasable = true;
}

void TerminalRenderer::set_size(int rows, int columns) {
    rows_ = rows < Frame::ROWS ? rows : Frame::ROWS;
    columns_ = columns < Frame::COLUMNS ? columns : Frame::COLUMNS;
    known_ = false;
}

const TerminalRenderer::Look &TerminalRenderer::look(uint8_t attribute) const {
    std::unique_ptr<Look> &slot = (*looks_)[(monochrome_ ? 256 : 0) + attribute];
    if (!slot) {
        slot = std::make_unique<Look>();
        slot->parts = cell_look(attribute, monochrome_, depth_);
        const CellLook &parts = slot->parts;
        bool default_colours = parts.foreground.empty() && parts.background.empty();
        slot->erasable = !parts.bold && !parts.underline && !parts.reverse &&
                         (default_colours || erase_keeps_colour_);
    }
    return *slot;
}

bool TerminalRenderer::blank(uint16_t word) const {
    uint8_t character = character_of(word);
    return character == ' ' || character == 0 || !look(attribute_of(word)).parts.visible;
}

// Whether a terminal cell drawn with `shown` shows nothing: a blank in the
// terminal's own background or in black, neither reversed nor underlined.
bool TerminalRenderer::shows_nothing(uint32_t shown) const {
    if (shown == ERASED) return true;
    uint16_t word = uint16_t(shown);
    const CellLook &parts = look(attribute_of(word)).parts;
    bool no_background = parts.background.empty() || !(attribute_of(word) & BACKGROUND_BITS);
    return blank(word) && no_background && !parts.reverse && !parts.underline;
}

// Whether a terminal cell that shows `shown` already shows `word`: the same
// cell, or two blanks that look alike.
bool TerminalRenderer::same(uint32_t shown, uint16_t word) {
    if (shown == word) return true;
    if (!blank(word)) return false;
    const CellLook &wanted = look(attribute_of(word)).parts;
    if (shown == ERASED) {
        return wanted.foreground.empty() && wanted.background.empty() && !wanted.bold &&
               !wanted.underline && !wanted.reverse;
    }
    if (!blank(uint16_t(shown))) return false;
    const CellLook &has = look(attribute_of(uint16_t(shown))).parts;
    return &has == &wanted ||
           (has.foreground == wanted.foreground && has.background == wanted.background &&
            has.bold == wanted.bold && has.underline == wanted.underline && has.reverse == wanted.reverse);
}

// The shorter of the changed parts alone and a reset with every part.
void TerminalRenderer::change_look(std::string *out, const Look &target) {
    if (pen_ == &target) return;
    const CellLook &to = target.parts;
    std::string full = from_reset(to);
    std::string parameters = full;
    if (pen_) {
        const CellLook &from = pen_->parts;
        bool dropped = (from.bold && !to.bold) || (from.underline && !to.underline) ||
                       (from.reverse && !to.reverse);
        if (!dropped) {
            std::string changes;
            if (to.bold && !from.bold) add_parameter(&changes, "1");
            if (to.underline && !from.underline) add_parameter(&changes, "4");
            if (to.reverse && !from.reverse) add_parameter(&changes, "7");
            if (to.foreground != from.foreground)
                add_parameter(&changes, to.foreground.empty() ? "39" : to.foreground);
            if (to.background != from.background)
                add_parameter(&changes, to.background.empty() ? "49" : to.background);
            if (changes.size() < full.size()) parameters = changes;
        }
    }
    pen_ = &target;
    if (parameters.empty()) return;  // the same look under another attribute
    if (parameters == "0") parameters.clear();
    *out += "\x1b[" + parameters + "m";
}

// The cheapest way from where the cursor is to (row, column) of the view:
// absolute, relative, or the cells in between written again.
void TerminalRenderer::move(std::string *out, int row, int column, const Frame &frame) {
    if (at_row_ == row && at_column_ == column) return;
    std::string best = cursor_position(row, column);
    if (at_row_ >= 0) {
        std::string relative = vertical(at_row_, row) + horizontal(at_column_, column);
        if (relative.size() < best.size()) best = relative;
    }
    if (at_row_ == row && at_column_ >= 0 && at_column_ < column &&
        column - at_column_ <= LONGEST_REWRITE) {
        std::string again;
        int frame_row = top_ + row;
        for (int c = at_column_; c < column && again.size() < best.size(); ++c) {
            uint16_t word = frame.cells[frame_row][c];
            const Look &cell = look(attribute_of(word));
            if (&cell != pen_ || shown_[frame_row * Frame::COLUMNS + c] != word) {
                again.clear();
                break;
            }
            again += cell.parts.visible ? cp437_glyph(character_of(word)) : " ";
        }
        if (!again.empty() && again.size() < best.size()) best = again;
    }
    *out += best;
    at_row_ = row;
    at_column_ = column;
}

// Clears the terminal in the look most of the frame's blank cells have, when
// erasing can make that look; else in the default look.
void TerminalRenderer::clear(std::string *out, const Frame &frame) {
    int counts[256] = {};
    for (int view_row = 0; view_row < rows_; ++view_row) {
        for (int column = 0; column < columns_; ++column) {
            uint16_t word = frame.cells[top_ + view_row][column];
            if (blank(word)) ++counts[attribute_of(word)];
        }
    }
    int most = 0;
    for (int attribute = 1; attribute < 256; ++attribute) {
        if (counts[attribute] > counts[most]) most = attribute;
    }
    const Look &blank_look = look(uint8_t(most));
    uint32_t cleared = ERASED;
    if (counts[most] > 0 && blank_look.erasable) {
        change_look(out, blank_look);
        cleared = uint32_t(' ' | most << ATTRIBUTE_SHIFT);
    } else {
        *out += RESET;
        pen_ = &plain_;
    }
    *out += CLEAR_SCREEN;
    for (uint32_t &cell : shown_) cell = cleared;
}

void TerminalRenderer::draw_row(std::string *out, const Frame &frame, int view_row) {
    int row = top_ + view_row;
    const uint16_t *cells = frame.cells[row];
    uint32_t *shown = &shown_[row * Frame::COLUMNS];
    int first = 0;
    while (first < columns_ && shown[first] == cells[first]) ++first;
    if (first == columns_) return;  // most rows of most frames

    // The row's blank tail in one look, which erasing to the end of the line can make.
    int tail = columns_;
    uint8_t tail_attribute = attribute_of(cells[columns_ - 1]);
    while (tail > 0 && blank(cells[tail - 1]) && attribute_of(cells[tail - 1]) == tail_attribute) {
        --tail;
    }
    bool tail_erasable = tail < columns_ && look(tail_attribute).erasable;

    for (int column = first; column < columns_; ++column) {
        if (shown[column] == cells[column] || same(shown[column], cells[column])) continue;
        if (tail_erasable && column >= tail) {
            int changed = 0, gaps = 0;
            bool in_run = true;
            for (int c = column; c < columns_; ++c) {
                bool differs = !same(shown[c], cells[c]);
                if (differs) {
                    ++changed;
                    if (!in_run) ++gaps;
                }
                in_run = differs;
            }
            if (changed + gaps * GAP_BYTES > ERASE_LINE_BYTES) {
                move(out, view_row, column, frame);
                change_look(out, look(tail_attribute));
                *out += ERASE_LINE;
                for (int c = column; c < columns_; ++c) shown[c] = cells[c];
                return;
            }
        }
        uint16_t word = cells[column];
        const Look &cell = look(attribute_of(word));
        if (erases_characters_ && cell.erasable && blank(word)) {
            // A run of blanks inside the row: erased in place, the cursor kept.
            int end = column + 1;
            while (end < columns_ && blank(cells[end]) && attribute_of(cells[end]) == attribute_of(word)) ++end;
            int count = end - column;
            std::size_t erase_and_skip = 2 * (3 + std::to_string(count).size());
            if (end < columns_ && erase_and_skip < std::size_t(count)) {
                move(out, view_row, column, frame);
                change_look(out, cell);
                *out += "\x1b[" + std::to_string(count) + "X";
                for (int c = column; c < end; ++c) shown[c] = cells[c];
                column = end - 1;
                continue;
            }
        }
        move(out, view_row, column, frame);
        change_look(out, cell);
        *out += cell.parts.visible ? cp437_glyph(character_of(word)) : " ";
        shown[column] = word;
        // In the last column the cursor stays put or waits to wrap: unknown.
        at_column_ = column + 1 < columns_ ? column + 1 : -1;
    }
}

void TerminalRenderer::place_cursor(std::string *out, const Frame &frame) {
    int row = frame.cursor_row - top_;
    int column = frame.cursor_column;
    bool on_screen = frame.cursor_row >= 0 && frame.cursor_row < Frame::ROWS && row >= 0 &&
                     row < rows_ && column >= 0 && column < columns_;
    if (!on_screen) {
        if (cursor_shown_ != 0) *out += HIDE_CURSOR;
        cursor_shown_ = 0;
        return;
    }
    move(out, row, column, frame);
    if (cursor_shown_ != 1) *out += SHOW_CURSOR;
    cursor_shown_ = 1;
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

    std::string out;
    bool full = !known_ || top != top_ || frame.monochrome != monochrome_;
    top_ = top;
    monochrome_ = frame.monochrome;
    if (full) {
        // Hidden while the whole screen is drawn; shown again where it belongs.
        out += HIDE_CURSOR;
        out += AUTOWRAP_OFF;
        cursor_shown_ = 0;
        pen_ = nullptr;
        clear(&out, frame);
        at_row_ = at_column_ = -1;
    }
    for (int view_row = 0; view_row < rows_; ++view_row) draw_row(&out, frame, view_row);
    place_cursor(&out, frame);
    known_ = true;
    return out;
}

std::string TerminalRenderer::redraw(const Frame &frame) const {
    TerminalRenderer fresh(*this);
    fresh.invalidate();
    return fresh.render(frame);
}

std::string TerminalRenderer::exit_position() const {
    // By what the terminal shows, not the cell words kept: two blanks that
    // look alike are one cell to the terminal, whichever of them was drawn.
    int last = -1;
    for (int view_row = rows_ - 1; view_row >= 0 && last < 0; --view_row) {
        const uint32_t *row = &shown_[(top_ + view_row) * Frame::COLUMNS];
        for (int column = 0; column < columns_; ++column) {
            if (!shows_nothing(row[column])) {
                last = view_row;
                break;
            }
        }
    }
    if (last + 1 < rows_) return cursor_position(last + 1, 0);
    return cursor_position(rows_ - 1, 0) + "\n";
}

}  // namespace host
