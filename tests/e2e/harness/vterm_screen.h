// A terminal screen for end-to-end tests: libvterm fed with a program's output, read cell by cell.
//
//   e2e::VtermScreen screen(25, 80);
//   screen.write(bytes, length);            // what the program wrote to its terminal
//   screen.row_text(0)                      // row 0 as UTF-8, trailing blanks cut
//   screen.cell(3, 10).text                 // "╔" (UTF-8; a blank cell is " ")
//   screen.cell(3, 10).fg.rgb()             // {0xFF, 0xFF, 0x55} whatever form was sent
//   screen.cell(3, 10).fg.kind              // Colour::indexed / rgb / standard
//   screen.cell(3, 10).bold / underline / reverse / blink
//   screen.cursor()                         // {row, column}, zero-based
//   screen.cursor_visible(), screen.alternate_screen(), screen.bells()
//   screen.contains("Done!!!"), screen.text(), screen.dump()
//
// Rows and columns are zero-based. Colours come as the program sent them
// (an index for SGR 30-37/90-97/38;5;n, RGB for 38;2;r;g;b, `standard` for the
// terminal's default) and, through rgb(), as libvterm's palette shows them.
// Answers the terminal gives to queries (device attributes, cursor reports)
// go to the function set with on_answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace e2e {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb &other) const { return !(*this == other); }
};
std::string to_string(const Rgb &rgb);  // "#RRGGBB"

struct Colour {
    enum Kind { standard, indexed, rgb_value };
    Kind kind = standard;
    uint8_t index = 0;  // for `indexed`
    Rgb value;          // as displayed, for every kind
    Rgb rgb() const { return value; }
    bool is_index(int wanted) const { return kind == indexed && index == wanted; }
};
std::string to_string(const Colour &colour);  // "default", "index 4", "#AA5500"

struct Cell {
    std::string text = " ";  // UTF-8 of the cell's character; " " for an empty cell
    Colour fg, bg;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    int width = 1;
};
std::string to_string(const Cell &cell);

struct Position {
    int row = 0;
    int column = 0;
    bool operator==(const Position &other) const {
        return row == other.row && column == other.column;
    }
};
std::string to_string(const Position &position);

class VtermScreen {
public:
    VtermScreen(int rows, int columns);
    ~VtermScreen();
    VtermScreen(const VtermScreen &) = delete;
    VtermScreen &operator=(const VtermScreen &) = delete;

    void write(const char *bytes, std::size_t length);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void resize(int rows, int columns);
    void on_answer(std::function<void(const char *, std::size_t)> answer);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    Cell cell(int row, int column) const;
    // One row's characters, one per cell (wide characters once), trailing
    // blanks cut unless keep_trailing.
    std::string row_text(int row, bool keep_trailing = false) const;
    // Every row, trailing blanks and trailing empty rows cut, '\n' between.
    std::string text() const;
    bool contains(std::string_view utf8) const;
    // text() with a frame and the cursor position, for failure messages.
    std::string dump() const;

    Position cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    int bells() const { return bells_; }

private:
    friend struct VtermCallbacks;

    int rows_;
    int columns_;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    int bells_ = 0;
    std::function<void(const char *, std::size_t)> answer_;
};

// UTF-8 of one code point.
std::string utf8(uint32_t code_point);

}  // namespace e2e
