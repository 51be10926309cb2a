// The emulated PC: reset, memory, ports, interrupt dispatch, logs and the screen as tests see it.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/cp437.h"
#include "platform/host/end_lines.h"
#include "platform/host/emulated_pc/machine_state.h"

namespace host {

namespace {

// Keeps one machine in a single global and offers the memory, port, interrupt and screen functions
// that act on it. Screen reads and writes go through the same emulated memory as pc_peek and
// pc_poke, so what a program pokes at the display segment is what cell and screen_text show.
// pc_interrupt hands the registers to the video, keyboard or DOS service and logs them before and
// after. machine_reset has to run before any memory access, because it is what maps the memory.
MachineState state;

// Untouched pages of an anonymous mapping read as zero and are not resident.
uint8_t *map_memory() {
    void *bytes = mmap(nullptr, MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes != MAP_FAILED) return static_cast<uint8_t *>(bytes);
    // Fallback when the mapping is refused: the trailing parentheses zero the array, so both paths
    // hand back cleared memory.
    return new uint8_t[MEMORY_SIZE]();
}

// Bits 4 to 6 of the monochrome status port tell the Hercules cards apart.
constexpr uint8_t HGC_ID = 0x00;
constexpr uint8_t HGC_PLUS_ID = 0x10;
constexpr uint8_t INCOLOR_ID = 0x50;
constexpr uint8_t MDA_STATUS = 0x00;
constexpr uint8_t RETRACE_BIT = 0x80;
constexpr uint8_t NO_DEVICE = 0xFF;  // an unconnected port reads all ones

bool is_monochrome(Adapter adapter) {
    return adapter == Adapter::mda || adapter == Adapter::hgc || adapter == Adapter::hgc_plus ||
           adapter == Adapter::incolor;
}

// Wraps at 1 MiB: FFFFh:0010h gives FFFF0h + 10h = 100000h, which becomes address 0.
uint32_t address(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) * 16 + offset) % MEMORY_SIZE;
}

// Bit 7 after `reads` earlier reads: it flips every `period` reads.
uint8_t retrace_bit(uint32_t reads, int32_t period) {
    // A period of zero or less means a steady bit, and also keeps the division below from a zero
    // divisor. With period 100, reads 0 to 99 give 0, reads 100 to 199 give 80h, and read 200
    // gives 0 again.
    if (period <= 0) return 0;
    return (reads / uint32_t(period)) % 2 ? RETRACE_BIT : 0;
}

uint8_t mono_status(uint32_t earlier_reads) {
    const MachineConfig &config = state.config;
    switch (config.adapter) {
    case Adapter::mda:
        return MDA_STATUS;
    case Adapter::hgc:
        return HGC_ID | retrace_bit(earlier_reads, config.retrace_period);
    case Adapter::hgc_plus:
        return HGC_PLUS_ID | retrace_bit(earlier_reads, config.retrace_period);
    case Adapter::incolor:
        return INCOLOR_ID | retrace_bit(earlier_reads, config.retrace_period);
    case Adapter::ega:
    case Adapter::vga:
        // In mode 7 these cards answer at the monochrome ports, with a
        // retrace bit that changes and no Hercules identification.
        if (state.mode == MONO_TEXT_MODE)
            return HGC_ID | retrace_bit(earlier_reads, config.retrace_period);
        return NO_DEVICE;
    case Adapter::cga:
        return NO_DEVICE;
    }
    return NO_DEVICE;
}

}  // namespace

MachineState &machine() { return state; }

void PcMemory::zero() {
    // The mapping is made once and kept, so the address in bytes stays the same across later
    // resets.
    if (!bytes) {
        bytes = map_memory();  // zero from the start
        return;
    }
    // Dropped pages of a private anonymous mapping read as zero when next touched. If the call
    // fails, as it does for an address not on a page boundary, the memory is cleared by hand.
    if (madvise(bytes, MEMORY_SIZE, MADV_DONTNEED) != 0) std::memset(bytes, 0, MEMORY_SIZE);
}

// The order matters: the configuration decides the mode, and both decide which segment is blanked,
// while the memory must be mapped and zeroed before blank cells are written into it.
void machine_reset(const MachineConfig &config) {
    state.config = config;
    state.memory.zero();
    state.mode = is_monochrome(config.adapter) ? MONO_TEXT_MODE : COLOUR_TEXT_MODE;
    for (Cursor &c : state.page_cursor) c = {0, 0};
    state.keys.clear();
    state.log.clear();
    state.port_reads.clear();
    state.bells = 0;
    // Hooks do not survive a reset, so the terminal has to install its own again afterwards.
    state.hooks = {};
    // The adapter's own screen is blank too when a multitasker's buffer is shown.
    uint16_t own = state.mode == MONO_TEXT_MODE ? MONO_SEGMENT : COLOUR_SEGMENT;
    for (uint16_t offset = 0; offset < SCREEN_ROWS * SCREEN_COLUMNS * 2; offset += 2)
        pc_poke_word(own, offset, BLANK_CELL);
    clear_text_screen();
    allocator_reset();
    // A new run has met no failure yet.
    forget_end_lines();
    console_reset();
}

const MachineConfig &machine_config() { return state.config; }

void machine_hooks(const MachineHooks &hooks) { state.hooks = hooks; }

// ---- Memory and ports -------------------------------------------------------

}  // namespace host

uint8_t pc_peek(uint16_t segment, uint16_t offset) {
    return host::state.memory.bytes[host::address(segment, offset)];
}

uint16_t pc_peek_word(uint16_t segment, uint16_t offset) {
    // The second offset is cut to 16 bits, so a word at offset FFFFh takes its high byte from
    // offset 0 of the same segment. Bytes 20h, 07h read as 0720h.
    return uint16_t(pc_peek(segment, offset) | pc_peek(segment, uint16_t(offset + 1)) << 8);
}

void pc_poke(uint16_t segment, uint16_t offset, uint8_t value) {
    host::state.memory.bytes[host::address(segment, offset)] = value;
}

void pc_poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
    pc_poke(segment, offset, uint8_t(value));
    pc_poke(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

uint8_t pc_port_in(uint16_t port) {
    uint32_t &reads = host::state.port_reads[port];
    // The status depends on the reads before this one, so the count goes up only afterwards; the
    // first read of a port sees 0. Other ports are counted too, though their value is fixed.
    uint8_t value = port == host::MONO_STATUS_PORT ? host::mono_status(reads) : host::NO_DEVICE;
    ++reads;
    return value;
}

void pc_interrupt(uint8_t number, Regs *regs) {
    // The incoming registers are copied now because the service overwrites them in place. An
    // interrupt with no service here is still logged, with its registers unchanged.
    host::InterruptCall call{number, *regs, *regs};
    switch (number) {
    case INT_VIDEO:
        host::video_bios(regs);
        break;
    case INT_KEYBOARD:
        host::keyboard_bios(regs);
        break;
    case INT_DOS:
        host::dos_services(regs);
        break;
    default:
        break;
    }
    call.out = *regs;
    // Logged once the service has returned: a keyboard read that ends the program through
    // headless_end leaves no entry.
    host::state.log.push_back(call);
}

namespace host {

// ---- The screen -------------------------------------------------------------

uint16_t display_segment() {
    // A multitasker's buffer takes precedence over the video mode.
    if (state.config.multitasker) return state.config.multitasker_segment;
    return state.mode == MONO_TEXT_MODE ? MONO_SEGMENT : COLOUR_SEGMENT;
}

uint8_t video_mode() { return state.mode; }

uint8_t video_columns() {
    switch (state.mode) {
    case 0: case 1: case 4: case 5: case 0x0D: case 0x13:
        return 40;
    default:
        return 80;
    }
}

// The stride is 80 cells even in 40-column modes. Page 1, row 2, column 5 lies at 1000h + (2 * 80
// + 5) * 2 = 114Ah.
uint16_t read_cell(int page, int row, int column) {
    return pc_peek_word(display_segment(),
                        uint16_t(page * PAGE_BYTES + (row * SCREEN_COLUMNS + column) * 2));
}

void write_cell(int page, int row, int column, uint16_t word) {
    pc_poke_word(display_segment(),
                 uint16_t(page * PAGE_BYTES + (row * SCREEN_COLUMNS + column) * 2), word);
}

void clear_text_screen() {
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            write_cell(0, row, column, BLANK_CELL);
}

uint16_t cell(int row, int column) { return read_cell(0, row, column); }

void screen_cells(uint16_t *cells) {
    constexpr uint32_t BYTES = SCREEN_ROWS * SCREEN_COLUMNS * 2;
    uint32_t start = address(display_segment(), 0);
    // Page 0 takes 4000 bytes. A display segment of FF06h still ends exactly at 1 MiB and is
    // copied in one go; from FF07h on, the page wraps to address 0 and is read cell by cell.
    if (start + BYTES <= MEMORY_SIZE) {
        std::memcpy(cells, state.memory.bytes + start, BYTES);  // both little-endian words
        return;
    }
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            cells[row * SCREEN_COLUMNS + column] = read_cell(0, row, column);
}

std::string row_text(int row) {
    std::string text;
    for (int column = 0; column < SCREEN_COLUMNS; ++column)
        text += char(cell(row, column) & 0xFF);
    return text;
}

Cursor cursor() { return state.page_cursor[0]; }

// ---- Logs and the bell ------------------------------------------------------

const std::vector<InterruptCall> &interrupt_log() { return state.log; }
void clear_interrupt_log() { state.log.clear(); }

uint32_t port_reads(uint16_t port) {
    // Looks the port up without adding it, so asking about an unread port leaves the map as it
    // was.
    auto found = state.port_reads.find(port);
    return found == state.port_reads.end() ? 0 : found->second;
}

int bell_count() { return state.bells; }

void ring_bell() {
    ++state.bells;
    if (state.hooks.bell) state.hooks.bell();
}

// ---- Headless end -----------------------------------------------------------

namespace {

// Codes that show as nothing: they are cut at a row's end like spaces.
bool is_blank(uint8_t code) { return code == 0x00 || code == ' ' || code == 0xFF; }

}  // namespace

std::string screen_text() {
    std::vector<std::string> rows;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        // Only the columns of the current mode count: in a 40-column mode the rest of the 80-cell
        // stride is left out.
        int end = video_columns();
        while (end > 0 && is_blank(uint8_t(cell(row, end - 1)))) --end;
        std::string line;
        for (int column = 0; column < end; ++column) {
            uint8_t code = uint8_t(cell(row, column));
            if (is_blank(code))
                line += ' ';
            else
                line += cp437_glyph(code);
        }
        rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    // Empty rows between lines of text stay as empty lines; only those at the bottom were dropped.
    for (const std::string &line : rows) text += line + "\n";
    return text;
}

void headless_end() {
    // The terminal gets a last look at the screen, and buffered standard output is flushed before
    // the screen text goes to standard error, so the two keep their order when they share a
    // destination.
    if (state.hooks.refresh) state.hooks.refresh();
    std::fflush(stdout);
    std::string text = screen_text();
    std::fwrite(text.data(), 1, text.size(), stderr);
    write_end_lines(true);
    std::exit(1);
}

}  // namespace host
