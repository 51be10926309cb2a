// The emulated text screen on a terminal without cursor addressing: its text as plain lines.
#include "platform/host/terminal/plain_screen.h"

#include "platform/host/cp437.h"
#include "platform/host/terminal/colours.h"

namespace host {

namespace {

constexpr int ATTRIBUTE_SHIFT = 8;
// Output post-processing is off: a line feed alone would keep the column.
const char LINE_END[] = "\r\n";

// One row's text, trailing blanks cut; characters that do not show are blanks.
std::string row_text(const uint16_t *cells, bool monochrome) {
    std::string text;
    std::size_t kept = 0;
    for (int column = 0; column < Frame::COLUMNS; ++column) {
        uint8_t character = uint8_t(cells[column]);
        uint8_t attribute = uint8_t(cells[column] >> ATTRIBUTE_SHIFT);
        bool shows = cell_style(attribute, monochrome, ColourDepth::none).visible;
        std::string_view glyph = shows ? cp437_glyph(character) : std::string_view(" ");
        text += glyph;
        if (glyph != " ") kept = text.size();
    }
    text.resize(kept);
    return text;
}

std::string joined(const std::vector<std::string> &rows, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (i > from) out += LINE_END;
        out += rows[i];
    }
    return out;
}

}  // namespace

std::string PlainScreen::render(const Frame &frame) {
    std::vector<std::string> rows;
    for (int row = 0; row < Frame::ROWS; ++row) rows.push_back(row_text(frame.cells[row], frame.monochrome));
    // Down to the last row with text, or the cursor's row when it is lower.
    std::size_t shown = rows.size();
    while (shown > 0 && rows[shown - 1].empty()) --shown;
    if (frame.cursor_row >= 0 && frame.cursor_row < Frame::ROWS && std::size_t(frame.cursor_row) >= shown) {
        shown = std::size_t(frame.cursor_row) + 1;
    }
    rows.resize(shown);

    std::size_t same = 0;
    while (known_ && same < printed_.size() && same < rows.size() && printed_[same] == rows[same]) ++same;
    std::string out;
    if (known_ && same == printed_.size()) {
        // Only new rows below.
        if (same < rows.size()) out += (printed_.empty() ? "" : LINE_END) + joined(rows, same);
    } else if (known_ && same + 1 == printed_.size() && same < rows.size()) {
        // The open line changed: it grows in place, or is written again.
        const std::string &old = printed_[same];
        const std::string &now = rows[same];
        if (now.compare(0, old.size(), old) == 0) {
            out += now.substr(old.size());
        } else {
            out += "\r" + now;
            if (old.size() > now.size()) out += std::string(old.size() - now.size(), ' ') + "\r" + now;
        }
        if (same + 1 < rows.size()) out += LINE_END + joined(rows, same + 1);
    } else if (known_ && rows == printed_) {
        return out;
    } else {
        // A row above changed: the screen again, below a blank line; a
        // blank screen (cleared, a window closed over nothing) is no news.
        bool blank = true;
        for (const std::string &row : rows) blank = blank && row.empty();
        if (!blank) out += std::string(LINE_END) + LINE_END + joined(rows, 0);
    }
    printed_ = rows;
    known_ = true;
    return out;
}

std::string PlainScreen::finish() const {
    return printed_.empty() ? std::string() : std::string(LINE_END);
}

}  // namespace host
