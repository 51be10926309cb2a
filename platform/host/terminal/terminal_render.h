// Drawing the emulated text screen on a terminal: per frame only the cells that changed, in the fewest bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/terminal/colours.h"

namespace host {

// What the emulated display shows at one moment.
struct Frame {
    static constexpr int ROWS = 25;
    static constexpr int COLUMNS = 80;
    uint16_t cells[ROWS][COLUMNS];  // character low, attribute high
    int cursor_row;                 // outside the screen: no cursor shown
    int cursor_column;
    bool monochrome;  // mode 7: attributes mean underline, intensity, reverse
};

// Turns frames into terminal output. It keeps one model of what the terminal
// shows (cells, colours, cursor) and writes only what differs: each move the
// cheapest of the absolute and relative forms (or the cells between written
// again), a colour change only where the colour changes and only in the
// parts that change, erase-to-end-of-line for a row's blank tail where that
// is shorter. The screen is drawn from the terminal's top-left corner; a
// terminal with fewer rows than the screen shows the rows around the cursor,
// one with fewer columns the left part. Output assumes raw output (a line
// feed only moves down) and leaves automatic margins off.
class TerminalRenderer {
public:
    // `erase_keeps_colour`: the terminal erases in the current background
    // colour (terminfo's bce), so clearing can stand for blank cells in colour.
    // `erases_characters`: it takes ECH (terminfo's ech), which blanks a run
    // of cells without moving the cursor.
    explicit TerminalRenderer(ColourDepth depth, bool erase_keeps_colour = false,
                              bool erases_characters = true);

    void set_size(int rows, int columns);
    // The terminal's contents are unknown (a resize, a resume): draw it all next time.
    void invalidate() { known_ = false; }
    // Output that brings the terminal from the last frame to this one; empty
    // when nothing changed.
    std::string render(const Frame &frame);
    int top_row() const { return top_; }
    // Output that puts the cursor at the start of the line below the last
    // row with anything on it as the terminal shows it (a blank in colours it
    // cannot show is nothing), for a shell that takes over.
    std::string exit_position() const;
    // Output that draws `frame` whole on a terminal whose contents are
    // unknown; what this renderer knows is left as it is.
    std::string redraw(const Frame &frame) const;

private:
    // One attribute's look, built the first time it is drawn.
    struct Look {
        CellLook parts;
        bool erasable;  // a blank in this look is what erasing leaves
    };
    static constexpr int LOOKS = 2 * 256;  // colour and mode 7
    using LookTable = std::array<std::unique_ptr<Look>, LOOKS>;

    const Look &look(uint8_t attribute) const;
    bool blank(uint16_t word) const;
    bool shows_nothing(uint32_t shown) const;
    bool same(uint32_t shown, uint16_t word);
    void change_look(std::string *out, const Look &target);
    void move(std::string *out, int row, int column, const Frame &frame);
    void clear(std::string *out, const Frame &frame);
    void draw_row(std::string *out, const Frame &frame, int view_row);
    void place_cursor(std::string *out, const Frame &frame);

    ColourDepth depth_;
    bool erase_keeps_colour_;
    bool erases_characters_;
    int rows_ = Frame::ROWS;
    int columns_ = Frame::COLUMNS;
    bool known_ = false;
    int top_ = 0;
    bool monochrome_ = false;
    // What each terminal cell shows: a frame's cell word, or ERASED.
    std::vector<uint32_t> shown_ = std::vector<uint32_t>(Frame::ROWS * Frame::COLUMNS);
    std::shared_ptr<LookTable> looks_ = std::make_shared<LookTable>();
    Look plain_;                  // the terminal's default look, after SGR 0
    const Look *pen_ = nullptr;   // the terminal's current look; null: unknown
    int at_row_ = -1;             // the terminal's cursor; -1: unknown
    int at_column_ = -1;
    int cursor_shown_ = -1;       // 1 shown, 0 hidden, -1 unknown
};

}  // namespace host
