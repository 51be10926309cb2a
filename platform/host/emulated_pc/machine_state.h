// The emulated PC's state and the services its files share with one another.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/host/emulated_pc/machine.h"

namespace host {

constexpr uint32_t MEMORY_SIZE = 0x100000;  // 1 MiB of real-mode address space
constexpr uint16_t MONO_SEGMENT = 0xB000;
constexpr uint16_t COLOUR_SEGMENT = 0xB800;
constexpr uint16_t MONO_STATUS_PORT = 0x3BA;
constexpr int VIDEO_PAGES = 8;
constexpr uint16_t PAGE_BYTES = 0x1000;  // one 80x25 text page, rounded up as the BIOS does
constexpr uint16_t BLANK_CELL = 0x0720;  // a space in light grey on black
constexpr uint8_t MONO_TEXT_MODE = 7;
constexpr uint8_t COLOUR_TEXT_MODE = 3;

// The PC's memory: zero pages the system never touches take no room.
struct PcMemory {
    uint8_t *bytes = nullptr;
    uint8_t *data() const { return bytes; }
    // All of it zero again: the pages are handed back, not written.
    void zero();
};

struct MachineState {
    MachineConfig config;
    PcMemory memory;
    uint8_t mode = COLOUR_TEXT_MODE;
    Cursor page_cursor[VIDEO_PAGES] = {};
    std::deque<uint16_t> keys;
    std::vector<InterruptCall> log;
    std::map<uint16_t, uint32_t> port_reads;
    int bells = 0;
    MachineHooks hooks;
};

MachineState &machine();

// A cell word of page `page` of the display, at row and column of the
// 80-cell stride.
uint16_t read_cell(int page, int row, int column);
void write_cell(int page, int row, int column, uint16_t word);

// Blanks the display's text screen: every cell of page 0 0720h.
void clear_text_screen();

// The display's text as lines of UTF-8 glyphs: trailing blanks and empty rows cut.
std::string screen_text();

// Rings the bell: counted, and passed to the terminal.
void ring_bell();

// The BIOS services themselves, called by pc_interrupt and, unlogged, by the
// console's line input and output.
void video_bios(Regs *regs);
void keyboard_bios(Regs *regs);
void dos_services(Regs *regs);
// One character through the BIOS teletype on page 0.
void teletype(uint8_t character);
// The next keystroke: the queue, then the terminal; headless_end when none can come.
uint16_t read_keystroke();

// Resets of the files that hold their own state.
void allocator_reset();
void console_reset();
// Writes one character of text to the console output (DOS character output).
void console_put_char(uint8_t character);

}  // namespace host
