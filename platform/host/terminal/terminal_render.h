// Drawing the emulated text screen on a terminal: only the cells that changed since the last frame.
#pragma once

#include <cstdint>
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

// Turns frames into terminal output. The screen is drawn from the terminal's
// top-left corner; a terminal with fewer rows than the screen shows the rows
// around the cursor, one with fewer columns the left part.
class TerminalRenderer {
public:
    explicit TerminalRenderer(ColourDepth depth) : depth_(depth) {}

    void set_size(int rows, int columns);
    // The terminal's contents are unknown (a resize, a resume): draw it all next time.
    void invalidate() { known_ = false; }
    // Output that brings the terminal from the last frame to this one; empty
    // when nothing changed.
    std::string render(const Frame &frame);
    int top_row() const { return top_; }
    // Output that puts the cursor at the start of the line below the last
    // row with anything on it, for a shell that takes over.
    std::string exit_position() const;
    // Output that draws `frame` whole on a terminal whose contents are
    // unknown; what this renderer knows is left as it is.
    std::string redraw(const Frame &frame) const;

private:
    ColourDepth depth_;
    int rows_ = Frame::ROWS;
    int columns_ = Frame::COLUMNS;
    bool known_ = false;
    int top_ = 0;
    std::vector<uint16_t> shown_ = std::vector<uint16_t>(Frame::ROWS * Frame::COLUMNS);
    bool shown_monochrome_ = false;
    int shown_cursor_row_ = -1;  // on the terminal; -1: hidden
    int shown_cursor_column_ = -1;
};

}  // namespace host
