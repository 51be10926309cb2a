// A terminal screen for end-to-end tests: libvterm fed with a program's output, read cell by cell.
#include "harness/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

namespace e2e {

// Feeds terminal output to libvterm and turns the resulting cells back into UTF-8 text, colours
// and attributes. Cursor visibility, the alternate screen flag, the bell count and answers to
// queries arrive through these callbacks; cells and the cursor position are instead fetched from
// libvterm when asked for. The text readers build on each other: cell feeds row_text, which feeds
// text, contains and dump.
struct VtermCallbacks {
    static int settermprop(VTermProp prop, VTermValue *value, void *user) {
        auto *self = static_cast<VtermScreen *>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
        return 1;
    }
    static int bell(void *user) {
        static_cast<VtermScreen *>(user)->bells_++;
        return 1;
    }
    static void output(const char *bytes, std::size_t length, void *user) {
        auto *self = static_cast<VtermScreen *>(user);
        // Answers are dropped until on_answer has set a function.
        if (self->answer_) self->answer_(bytes, length);
    }
};

namespace {

// libvterm keeps the pointer to this table, so it must live as long as any screen. Entries go by
// position, and null ones are skipped.
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr,                        // damage
    nullptr,                        // moverect
    nullptr,                        // movecursor
    VtermCallbacks::settermprop,
    VtermCallbacks::bell,
    nullptr,                        // resize
    nullptr,                        // sb_pushline
    nullptr,                        // sb_popline
};

std::string hex_rgb(const Rgb &rgb) {
    // Seven characters and the terminating zero: 255, 85, 0 gives "#FF5500".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
    return text;
}

}  // namespace

// The lead byte tells the length and each later byte carries six bits: U+2554 becomes E2 95 94.
std::string utf8(uint32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

std::string to_string(const Rgb &rgb) { return hex_rgb(rgb); }

std::string to_string(const Colour &colour) {
    switch (colour.kind) {
        case Colour::standard:
            return "default(" + hex_rgb(colour.value) + ")";
        case Colour::indexed:
            return "index " + std::to_string(colour.index) + "(" + hex_rgb(colour.value) + ")";
        case Colour::rgb_value:
            break;
    }
    return hex_rgb(colour.value);
}

std::string to_string(const Cell &cell) {
    std::string out = "'" + cell.text + "' fg " + to_string(cell.fg) + " bg " + to_string(cell.bg);
    if (cell.bold) out += " bold";
    if (cell.underline) out += " underline";
    if (cell.italic) out += " italic";
    if (cell.blink) out += " blink";
    if (cell.reverse) out += " reverse";
    return out;
}

std::string to_string(const Position &position) {
    return "(" + std::to_string(position.row) + ", " + std::to_string(position.column) + ")";
}

VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, VtermCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, this);
    // Without this libvterm refuses the switch to the alternate screen, and alternate_screen_
    // would stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    // The reset comes last because it initialises the screen and reports properties through the
    // callbacks set above.
    vterm_screen_reset(screen_, 1);
}

// This frees screen_ too, which belongs to vt_.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::write(const char *bytes, std::size_t length) {
    // The parser keeps its state between calls, so an escape sequence or UTF-8 character may be
    // split over two writes.
    vterm_input_write(vt_, bytes, length);
    vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

void VtermScreen::on_answer(std::function<void(const char *, std::size_t)> answer) {
    answer_ = std::move(answer);
}

static Colour colour_of(const VTermScreen *screen, VTermColor colour) {
    Colour out;
    // The default flags sit on top of an RGB or indexed value, so they must be tested first or a
    // default colour would pass for one of those.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        out.kind = Colour::standard;
    } else if (VTERM_COLOR_IS_INDEXED(&colour)) {
        out.kind = Colour::indexed;
        out.index = colour.indexed.idx;
    } else {
        out.kind = Colour::rgb_value;
    }
    // Converts the local copy in place, overwriting the index, which therefore has to be read
    // before this.
    vterm_screen_convert_color_to_rgb(screen, &colour);
    out.value = {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    return out;
}

Cell VtermScreen::cell(int row, int column) const {
    Cell out;
    VTermScreenCell cell;
    // A position outside the screen gives a default cell: one blank, width 1.
    if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) return out;
    out.text.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        // libvterm marks the right half of a wide character with -1; that cell then reads as a
        // blank.
        if (cell.chars[i] == static_cast<uint32_t>(-1)) break;
        out.text += utf8(cell.chars[i]);
    }
    if (out.text.empty()) out.text = " ";
    out.width = cell.width;
    out.fg = colour_of(screen_, cell.fg);
    out.bg = colour_of(screen_, cell.bg);
    out.bold = cell.attrs.bold;
    out.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    out.italic = cell.attrs.italic;
    out.blink = cell.attrs.blink;
    out.reverse = cell.attrs.reverse;
    return out;
}

std::string VtermScreen::row_text(int row, bool keep_trailing) const {
    std::string out;
    for (int column = 0; column < columns_;) {
        Cell c = cell(row, column);
        out += c.text;
        // Steps over the right half of a wide character: width 2 at column 5 goes on at column 7.
        // The minimum of 1 guarantees the loop advances.
        column += c.width > 1 ? c.width : 1;
    }
    if (!keep_trailing) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

std::string VtermScreen::text() const {
    std::string out;
    std::size_t kept = 0;  // length of out up to the last row with text
    for (int row = 0; row < rows_; ++row) {
        std::string line = row_text(row);
        if (row > 0) out += '\n';
        out += line;
        // Empty rows between texts stay, those at the end go: rows "a", "", "b", "" build
        // "a\n\nb\n", kept is 4 and the result is "a\n\nb".
        if (!line.empty()) kept = out.size();
    }
    out.resize(kept);
    return out;
}

bool VtermScreen::contains(std::string_view utf8_text) const {
    for (int row = 0; row < rows_; ++row) {
        // Trailing blanks are kept so that a wanted text ending in a space can match. Rows are
        // searched one at a time, so text wrapped over two rows is not found.
        if (row_text(row, true).find(utf8_text) != std::string::npos) return true;
    }
    return false;
}

std::string VtermScreen::dump() const {
    std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(columns_) +
                      ", cursor " + to_string(cursor()) +
                      (cursor_visible_ ? " visible" : " hidden") + "\n";
    for (int row = 0; row < rows_; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        out += number + row_text(row) + "\n";
    }
    return out;
}

Position VtermScreen::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
}

}  // namespace e2e
