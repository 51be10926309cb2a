// Test bench for the window library: a fresh emulated PC, an empty window stack, screen snapshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"
#include "screen/window_stack.h"
#include "screen/winlib.h"

namespace window_bench {

// The display lies where only the direct path's screen_segment or the BIOS
// can reach it; the BIOS path gets a segment nobody shows, so a cell that
// takes the wrong path never appears.
constexpr uint16_t DISPLAY_SEGMENT = 0x2000;
constexpr uint16_t UNSHOWN_SEGMENT = 0xB800;

struct Path {
    const char *name;
    int16_t use_bios;
    uint16_t segment;
};
constexpr Path PATHS[] = {{"direct path", 0, DISPLAY_SEGMENT}, {"BIOS path", 1, UNSHOWN_SEGMENT}};
constexpr Path DIRECT = PATHS[0];

// Closes whatever an earlier test left open and starts a new machine whose
// display is at DISPLAY_SEGMENT, with the library set for `path`.
inline void fresh_machine(const Path &path = DIRECT) {
    while (window_count > 0) close_window();
    top_window = nullptr;
    window_serial = 0;
    win_status = W_OK;
    host::MachineConfig config;
    config.multitasker = true;
    config.multitasker_segment = DISPLAY_SEGMENT;
    host::machine_reset(config);
    use_bios = path.use_bios;
    screen_segment = path.segment;
}

inline uint16_t word(uint8_t attribute, uint8_t character) {
    return uint16_t(attribute << 8 | character);
}

// A screen that differs from cell to cell, so a misplaced or lost cell shows.
inline uint16_t pattern_cell(int row, int column) {
    int index = row * host::SCREEN_COLUMNS + column;
    return word(uint8_t(0x10 + index % 0x6F), uint8_t('!' + index % 90));
}

inline void fill_pattern() {
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        for (int column = 0; column < host::SCREEN_COLUMNS; ++column)
            pc_poke_word(DISPLAY_SEGMENT, uint16_t((row * host::SCREEN_COLUMNS + column) * 2),
                         pattern_cell(row, column));
}

using Screen = std::vector<uint16_t>;

inline Screen snapshot() {
    Screen screen;
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        for (int column = 0; column < host::SCREEN_COLUMNS; ++column)
            screen.push_back(host::cell(row, column));
    return screen;
}

inline uint16_t &at(Screen &screen, int row, int column) {
    return screen[size_t(row * host::SCREEN_COLUMNS + column)];
}

// "" when equal, else the first cells that differ.
inline std::string screen_diff(const Screen &expected, const Screen &actual) {
    std::string out;
    int shown = 0, more = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        if (shown == 4) {
            ++more;
            continue;
        }
        char line[96];
        std::snprintf(line, sizeof line, "(%zu,%zu) expected %04X got %04X; ",
                      i / host::SCREEN_COLUMNS, i % host::SCREEN_COLUMNS, expected[i], actual[i]);
        out += line;
        ++shown;
    }
    if (more) out += std::to_string(more) + " more";
    return out;
}

// The characters of row `row`, columns `first` to `last`.
inline std::string text_at(int row, int first, int last) {
    return host::row_text(row).substr(size_t(first), size_t(last - first + 1));
}

// The hardware cursor as (row, column), which GoogleTest compares and prints.
using Position = std::pair<int, int>;

inline Position hardware_cursor() {
    host::Cursor c = host::cursor();
    return {c.row, c.column};
}

// How many calls of the video BIOS with function `ah` the log holds.
inline int video_calls(uint8_t ah) {
    int count = 0;
    for (const host::InterruptCall &call : host::interrupt_log())
        if (call.number == INT_VIDEO && call.in.h.ah == ah) ++count;
    return count;
}

// Every test starts on a fresh machine with no window open, and leaves none open.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }
    void TearDown() override { fresh_machine(); }
};

}  // namespace window_bench
