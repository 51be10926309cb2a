// A small program on the Linux platform for the terminal's tests: console lines, cells, keys, a bell.
//
// DEMO_MODE picks what it does:
//   (unset)  two console lines; code page 437 codes 00h-FFh on rows 4-7
//            (64 a row); attribute AH row 9+A/16, column A%16, character '#';
//            cursor at row 2 column 40; then shows each key's keystroke in hex
//            on row 3 until Enter ('b' moves the cursor to row 24 first), rings
//            the bell, leaves the cursor at row 3 column 0 and ends with 0.
//   line     asks for a line and shows "got [line]".
//   crash    draws as above, waits for one key, then crashes.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/entry.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t MONO_SEGMENT = 0xB000;
constexpr uint16_t COLOUR_SEGMENT = 0xB800;
constexpr uint8_t MONO_MODE = 7;
constexpr int COLUMNS = 80;
constexpr int GLYPH_ROW = 4;
constexpr int GLYPHS_PER_ROW = 64;
constexpr int ATTRIBUTE_ROW = 9;
constexpr int KEY_ROW = 3;
constexpr int KEYS_PER_ROW = 16;
constexpr uint16_t ENTER = 0x1C0D;

uint16_t screen_segment() {
    Regs regs{};
    regs.h.ah = 0x0F;
    pc_interrupt(INT_VIDEO, &regs);
    return regs.h.al == MONO_MODE ? MONO_SEGMENT : COLOUR_SEGMENT;
}

void put(uint16_t segment, int row, int column, uint8_t character, uint8_t attribute) {
    uint16_t offset = uint16_t((row * COLUMNS + column) * 2);
    pc_poke(segment, offset, character);
    pc_poke(segment, uint16_t(offset + 1), attribute);
}

void set_cursor(int row, int column) {
    Regs regs{};
    regs.h.ah = 0x02;
    regs.h.dh = uint8_t(row);
    regs.h.dl = uint8_t(column);
    pc_interrupt(INT_VIDEO, &regs);
}

uint16_t read_key() {
    Regs regs{};
    regs.h.ah = 0x00;
    pc_interrupt(INT_KEYBOARD, &regs);
    return regs.x.ax;
}

void bell() {
    Regs regs{};
    regs.h.ah = 0x02;
    regs.h.dl = 0x07;
    pc_interrupt(INT_DOS, &regs);
}

void draw(uint16_t segment) {
    console_write_line("demo line one");
    console_write_line("demo line two");
    for (int code = 0; code < 256; ++code) {
        put(segment, GLYPH_ROW + code / GLYPHS_PER_ROW, code % GLYPHS_PER_ROW, uint8_t(code), 0x07);
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
        put(segment, ATTRIBUTE_ROW + attribute / 16, attribute % 16, '#', uint8_t(attribute));
    }
    set_cursor(2, 40);
}

void show_key(uint16_t segment, int index, uint16_t key) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", key);
    int column = (index % KEYS_PER_ROW) * 5;
    for (int i = 0; i < 4; ++i) put(segment, KEY_ROW, column + i, uint8_t(text[i]), 0x07);
}

int16_t line_mode() {
    console_write_line("name?");
    char line[CONSOLE_LINE_MAX];
    int16_t length = console_read_line(line, sizeof line);
    char answer[CONSOLE_LINE_MAX + 16];
    std::snprintf(answer, sizeof answer, "got [%s] %d", line, length);
    console_write_line(answer);
    return 0;
}

}  // namespace

int16_t quimp_main(void) {
    const char *mode = std::getenv("DEMO_MODE");
    if (mode && std::strcmp(mode, "line") == 0) return line_mode();

    uint16_t segment = screen_segment();
    draw(segment);
    if (mode && std::strcmp(mode, "crash") == 0) {
        read_key();
        raise(SIGSEGV);
    }
    for (int index = 0;; ++index) {
        uint16_t key = read_key();
        if (key == ENTER) break;
        show_key(segment, index, key);
        if (key == 0x3062) set_cursor(24, 0);  // 'b'
    }
    bell();
    set_cursor(3, 0);
    return 0;
}
