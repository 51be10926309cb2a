// Video BIOS, INT 10h: modes, cursor, scrolling, cells at the cursor, teletype and adapter queries.
#include "platform/host/emulated_pc/machine_state.h"

namespace host {

namespace {


// Answers the video interrupt by dispatching on AH, working on text cells in emulated memory and
// on the cursor that the machine state keeps for each page. The teletype is shared: the interrupt
// reaches it for a given page, the console through teletype for page 0. A query the configured
// adapter does not support, like an unknown function, leaves the registers as they came, and that
// is how a caller can tell.
constexpr uint8_t EGA_INFORMATION = 0x10;
constexpr uint8_t COMBINATION_READ = 0x00;
constexpr uint8_t COMBINATION_ANSWER = 0x1A;
constexpr uint8_t COMBINATION_VGA_COLOUR = 0x08;
constexpr uint8_t COMBINATION_VGA_MONO = 0x07;
constexpr uint8_t EGA_MEMORY_256K = 0x03;
constexpr uint8_t EGA_SWITCHES = 0x09;  // enhanced colour display
constexpr uint16_t COLOUR_CURSOR_SHAPE = 0x0607;
constexpr uint16_t MONO_CURSOR_SHAPE = 0x0B0C;
constexpr uint8_t MODE_KEEP_MEMORY = 0x80;  // AL bit 7 of set mode on an EGA or VGA
constexpr uint8_t BELL = 0x07, BACKSPACE = 0x08, LINE_FEED = 0x0A, CARRIAGE_RETURN = 0x0D;

bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == MONO_TEXT_MODE; }

int last_row() { return SCREEN_ROWS - 1; }
int last_column() { return video_columns() - 1; }

// Returns a reference, so callers can move the stored cursor. Page numbers wrap at 8: page 9
// shares the cursor of page 1.
Cursor &page_cursor(uint8_t page) { return machine().page_cursor[page % VIDEO_PAGES]; }

uint16_t blank(uint8_t attribute) { return uint16_t(attribute << 8 | ' '); }

// Scrolls rows top..bottom, columns left..right of page 0 by `lines` (0:
// blank all), up or down, bringing in blanks in `attribute`.
void scroll(int top, int left, int bottom, int right, int lines, bool up, uint8_t attribute) {
    if (bottom > last_row()) bottom = last_row();
    if (right > last_column()) right = last_column();
    // Tested after clipping, so a window wholly off the screen, such as one starting at column 50
    // in a 40-column mode, changes nothing.
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // With lines equal to the height every source row falls outside the window, so the loop below
    // blanks it all.
    if (lines == 0 || lines >= height) lines = height;
    for (int i = 0; i < height; ++i) {
        // Rows are filled starting from the edge the text moves towards, so each source row is
        // read before it is overwritten. Scrolling rows 0 to 24 up by one copies row 1 to row 0
        // first and ends by blanking row 24.
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool inside = up ? from <= bottom : from >= top;
        for (int column = left; column <= right; ++column)
            write_cell(0, row, column, inside ? read_cell(0, from, column) : blank(attribute));
    }
}

void set_mode(uint8_t requested) {
    MachineState &m = machine();
    // Bit 7 is not part of the mode: 83h selects mode 3. The mode is stored before the screen is
    // cleared because it decides which segment that is.
    m.mode = requested & uint8_t(~MODE_KEEP_MEMORY);
    for (Cursor &c : m.page_cursor) c = {0, 0};
    // Graphics modes are only recorded: nothing here draws them.
    if (is_text_mode(m.mode)) clear_text_screen();
}

void write_cells(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
    // A copy, since this function leaves the cursor where it was.
    Cursor c = page_cursor(page);
    int index = c.row * SCREEN_COLUMNS + c.column;
    int end = SCREEN_ROWS * SCREEN_COLUMNS;
    // Runs on into the next row and stops at the end of the page: from row 24, column 78, a count
    // of 5 writes cells 1998 and 1999 only.
    for (uint16_t i = 0; i < count && index < end; ++i, ++index)
        write_cell(page, index / SCREEN_COLUMNS, index % SCREEN_COLUMNS,
                   uint16_t(attribute << 8 | character));
}

// A line feed on the bottom row scrolls the screen; the new line takes the
// attribute of the cell the cursor stands on.
void line_feed(uint8_t page, Cursor &c) {
    if (c.row < last_row()) {
        ++c.row;
        return;
    }
    uint8_t attribute = uint8_t(read_cell(page, c.row, c.column) >> 8);
    scroll(0, 0, last_row(), last_column(), 1, true, attribute);
}

void teletype_on(uint8_t page, uint8_t character) {
    Cursor &c = page_cursor(page);
    switch (character) {
    case BELL:
        ring_bell();
        return;
    case BACKSPACE:
        // Moves without erasing and stops at column 0. To rub out a character, the console sends
        // backspace, space, backspace.
        if (c.column > 0) --c.column;
        return;
    case LINE_FEED:
        line_feed(page, c);
        return;
    case CARRIAGE_RETURN:
        c.column = 0;
        return;
    default:
        break;
    }
    uint16_t old = read_cell(page, c.row, c.column);
    // Only the character changes; the cell keeps the attribute it had.
    write_cell(page, c.row, c.column, uint16_t((old & 0xFF00) | character));
    // After column 79 of an 80-column row the cursor goes to column 0 of the next row. On the
    // bottom row the screen scrolls instead, and the new line takes its attribute from column 0.
    if (++c.column > last_column()) {
        c.column = 0;
        line_feed(page, c);
    }
}

void ega_information(Regs *regs) {
    Adapter adapter = machine().config.adapter;
    // Other adapters leave BL at 10h, which tells the caller there is no EGA or VGA.
    if (adapter != Adapter::ega && adapter != Adapter::vga) return;
    regs->h.bh = video_mode() == MONO_TEXT_MODE ? 1 : 0;
    regs->h.bl = EGA_MEMORY_256K;
    regs->h.ch = 0;
    regs->h.cl = EGA_SWITCHES;
}

void display_combination(Regs *regs) {
    if (machine().config.adapter != Adapter::vga) return;
    // 1Ah in AL marks the call as supported; without a VGA, AL keeps the 00h it came with.
    regs->h.al = COMBINATION_ANSWER;
    regs->h.bl = video_mode() == MONO_TEXT_MODE ? COMBINATION_VGA_MONO : COMBINATION_VGA_COLOUR;
    regs->h.bh = 0;
}

}  // namespace

void teletype(uint8_t character) { teletype_on(0, character); }

void video_bios(Regs *regs) {
    switch (regs->h.ah) {
    case VIDEO_SET_MODE:
        set_mode(regs->h.al);
        break;
    case VIDEO_SET_CURSOR:
        page_cursor(regs->h.bh) = {regs->h.dh, regs->h.dl};
        break;
    case VIDEO_READ_CURSOR: {
        Cursor c = page_cursor(regs->h.bh);
        regs->h.dh = uint8_t(c.row);
        regs->h.dl = uint8_t(c.column);
        regs->x.cx = video_mode() == MONO_TEXT_MODE ? MONO_CURSOR_SHAPE : COLOUR_CURSOR_SHAPE;
        break;
    }
    case VIDEO_SCROLL_UP:
    case VIDEO_SCROLL_DOWN:
        // CH and CL hold the top left corner, DH and DL the bottom right, AL the line count and BH
        // the attribute for the blanks.
        scroll(regs->h.ch, regs->h.cl, regs->h.dh, regs->h.dl, regs->h.al,
               regs->h.ah == VIDEO_SCROLL_UP, regs->h.bh);
        break;
    case VIDEO_READ_CELL: {
        Cursor c = page_cursor(regs->h.bh);
        // The cell word fits AX as it is: character in AL, attribute in AH.
        regs->x.ax = read_cell(regs->h.bh % VIDEO_PAGES, c.row, c.column);
        break;
    }
    case VIDEO_WRITE_CELLS:
        write_cells(regs->h.bh % VIDEO_PAGES, regs->h.al, regs->h.bl, regs->x.cx);
        break;
    case VIDEO_TELETYPE:
        teletype_on(regs->h.bh % VIDEO_PAGES, regs->h.al);
        break;
    case VIDEO_GET_MODE:
        regs->h.al = video_mode();
        regs->h.ah = video_columns();
        regs->h.bh = 0;
        break;
    case VIDEO_EGA_INFO:
        if (regs->h.bl == EGA_INFORMATION) ega_information(regs);
        break;
    case VIDEO_DISPLAY_COMBINATION:
        if (regs->h.al == COMBINATION_READ) display_combination(regs);
        break;
    case VIDEO_MULTITASKER_BUFFER:
        // Without a multitasker ES:DI stays as passed, so the caller keeps the segment it
        // proposed.
        if (machine().config.multitasker) {
            regs->x.es = machine().config.multitasker_segment;
            regs->x.di = 0;
        }
        break;
    default:
        break;
    }
}

}  // namespace host
