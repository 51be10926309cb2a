// The rows the failure notice shows while it waits, as a terminal shows them (UTF-8).
#pragma once

#include <string>
#include <vector>

inline std::string repeat(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Rows 15 to 20, columns 15 to 62; `row16` is row 16's text from column 16.
inline std::vector<std::string> notice_rows(const std::string &row16) {
    auto inside = [](const std::string &text, int column) {
        std::string row(46, ' ');
        row.replace(size_t(column - 16), text.size(), text);
        return "│" + row + "│";
    };
    return {
        "╒" + repeat("═", 46) + "╕",
        inside(row16, 16),
        inside("Please correct and try again.", 25),
        inside("", 16),
        inside("PRESS THE SPACE BAR TO CONTINUE", 24),
        "╘" + repeat("═", 46) + "╛",
    };
}
