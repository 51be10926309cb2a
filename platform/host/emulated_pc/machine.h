// The emulated PC: its configuration and what tests and the terminal see of it.
//
// The platform functions of platform/*.h act on one machine, made anew with
// machine_reset. Nothing here reaches a terminal: the terminal (terminal.h)
// plugs in through the hooks at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace host {

enum class Adapter { mda, hgc, hgc_plus, incolor, cga, ega, vga };

struct MachineConfig {
    Adapter adapter = Adapter::vga;
    // A multitasker (DESQview) is present: INT 21h AX=2B01h answers AL != FFh
    // and INT 10h AH=FEh returns multitasker_segment in ES.
    bool multitasker = false;
    uint16_t multitasker_segment = 0x2000;
    // Hercules cards: bit 7 of port 3BAh changes after this many reads of the
    // port (1: every read changes it); -1: it never changes. The MDA never
    // changes it, whatever is set here.
    int32_t retrace_period = 100;
};

// A fresh machine: memory zero but the text screen (spaces in attribute 07h),
// the adapter's text mode (7 for the monochrome cards, 3 for the others),
// cursor at row 0 column 0, empty keyboard buffer, empty logs, allocator
// counters at zero, console input and output as set by the hooks below, no
// end lines noted (end_lines.h).
void machine_reset(const MachineConfig &config = {});
const MachineConfig &machine_config();

// ---- What the screen shows -------------------------------------------------

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

// The segment the display shows: the multitasker's window buffer when one is
// present, else B000h for mode 7 and B800h for the colour text modes.
uint16_t display_segment();
uint8_t video_mode();
uint8_t video_columns();  // 40 or 80, as INT 10h AH=0Fh reports
// The cell word (character low, attribute high) at the display segment.
uint16_t cell(int row, int column);
// The whole of page 0: SCREEN_ROWS * SCREEN_COLUMNS cell words, row by row.
void screen_cells(uint16_t *cells);
// The characters of one row, as bytes, 80 of them.
std::string row_text(int row);
struct Cursor {
    int row;
    int column;
};
Cursor cursor();

// ---- Keyboard --------------------------------------------------------------

// Queues one keystroke as INT 16h AH=00h returns it: scan code high, character
// code low (Enter 1C0Dh, F1 3B00h).
void push_key(uint16_t keystroke);
// What the terminal hands in for a typed character with no code page 437
// form. No PC keystroke has this value: the keyboard BIOS passes it over, and
// line input refuses it with the bell.
constexpr uint16_t UNTYPABLE_KEYSTROKE = 0xFFFF;
std::size_t keys_queued();

// ---- Logs ------------------------------------------------------------------

struct InterruptCall {
    uint8_t number;
    Regs in;   // registers as passed
    Regs out;  // registers as returned
};
const std::vector<InterruptCall> &interrupt_log();
void clear_interrupt_log();
uint32_t port_reads(uint16_t port);
int bell_count();  // bells rung by INT 21h AH=02h DL=07h and by the teletype

// ---- Allocator -------------------------------------------------------------

// The next `successes` allocations succeed and the one after fails (once);
// -1 switches failing off.
void fail_allocation_after(int32_t successes);
std::size_t live_blocks();
std::size_t live_bytes();

// ---- Console ---------------------------------------------------------------

// Where line output goes: into the emulated screen through the BIOS teletype
// (a line feed as carriage return and line feed), or to a stream as it is.
enum class ConsoleOutput { screen, stream };
// Where line input comes from: keystrokes, echoed on the emulated screen with
// backspace editing and Enter ending the line (echoed as carriage return and
// line feed), or a stream read as it is, carriage returns dropped.
enum class ConsoleInput { keyboard, stream };
// Stream output goes to `out` (stdout by default); stream input comes from
// `in` (stdin by default).
void console_use(ConsoleOutput output, ConsoleInput input, std::FILE *out = stdout,
                 std::FILE *in = stdin);
// Tests: everything written to the output stream so far (only when `out` is
// null, which captures instead of writing), and input taken from a string.
const std::string &console_captured();
void console_input_text(const std::string &text);

// ---- Hooks for the terminal ------------------------------------------------

struct MachineHooks {
    // Asked for a keystroke when the keyboard buffer is empty; returns false
    // when none can ever come (no terminal), and the machine then ends the
    // program as a headless one must.
    std::function<bool(uint16_t *keystroke)> wait_key;
    // Called before every wait for input and at the end, so the terminal can
    // show what the screen holds.
    std::function<void()> refresh;
    std::function<void()> bell;
    // A line is read from the keyboard (true) and has ended (false): pasted
    // text may come in as typed.
    std::function<void(bool reading)> line_input;
};
void machine_hooks(const MachineHooks &hooks);

// Headless end: the text of the screen to standard error as plain lines
// (trailing blanks cut) and the end lines after it (end_lines.h), then exit
// status 1.
[[noreturn]] void headless_end();

}  // namespace host
