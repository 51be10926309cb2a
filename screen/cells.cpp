// Screen cells and rectangles: the hardware cursor, single cells, and rectangles filled, saved and restored.
#include "screen/cells.h"

#include "platform/memory.h"
#include "platform/pc.h"

// Reads and writes text cells by one of two routes, chosen by use_bios: BIOS video calls, or
// direct access to screen_segment at the offset from cell_offset. The BIOS cell calls act at the
// hardware cursor, so callers place it with set_cursor first; put_cell alone puts it back
// afterwards. save_rect and restore_rect walk a rectangle in the same row-by-row order, which is
// what matches the stored words to their places.
enum : uint8_t { VIDEO_PAGE = 0 };
enum : int16_t { BYTES_PER_CELL = 2 };
enum : uint8_t { LOW_BYTE = 0xFF };
enum : int32_t { LARGEST_BLOCK = 0xFFFF };

// Row 2, column 5 gives (2 * 80 + 5) * 2 = 330: the character is at 330 and its attribute at 331.
// Nothing checks the range, so column 80 means the first cell of the next row.
static uint16_t cell_offset(int16_t row, int16_t column) {
    return (uint16_t)((row * CELLS_PER_ROW + column) * BYTES_PER_CELL);
}

// Rows or columns from first to last; none when last lies before first.
static int32_t span(int16_t first, int16_t last) {
    return last < first ? 0 : (int32_t)last - first + 1;
}

// INT 10h function 09h: `count` copies of one cell from the cursor on.
static void write_cells(int16_t character, int16_t attribute, uint16_t count) {
    Regs regs = {};
    regs.h.ah = VIDEO_WRITE_CELLS;
    regs.h.al = (uint8_t)character;
    regs.h.bl = (uint8_t)attribute;
    regs.h.bh = VIDEO_PAGE;
    regs.x.cx = count;
    pc_interrupt(INT_VIDEO, &regs);
}

void set_cursor(int16_t row, int16_t column) {
    Regs regs = {};
    regs.h.ah = VIDEO_SET_CURSOR;
    regs.h.bh = VIDEO_PAGE;
    regs.h.dh = (uint8_t)row;
    regs.h.dl = (uint8_t)column;
    pc_interrupt(INT_VIDEO, &regs);
}

void read_cursor(int16_t *row, int16_t *column) {
    Regs regs = {};
    regs.h.ah = VIDEO_READ_CURSOR;
    regs.h.bh = VIDEO_PAGE;
    pc_interrupt(INT_VIDEO, &regs);
    *row = regs.h.dh;
    *column = regs.h.dl;
}

void bios_write_cell(int16_t character, int16_t attribute) {
    write_cells(character, attribute, 1);
}

uint16_t bios_read_cell(void) {
    Regs regs = {};
    regs.h.ah = VIDEO_READ_CELL;
    regs.h.bh = VIDEO_PAGE;
    pc_interrupt(INT_VIDEO, &regs);
    // AL holds the character and AH the attribute, the same layout as a word of screen memory, so
    // save_rect can store either kind.
    return regs.x.ax;
}

void put_cell(int16_t row, int16_t column, int16_t attribute, int16_t character) {
    if (use_bios) {
        int16_t saved_row, saved_column;
        // The BIOS writes only at the cursor, so its position is kept here and put back after the
        // write.
        read_cursor(&saved_row, &saved_column);
        set_cursor(row, column);
        bios_write_cell(character, attribute);
        set_cursor(saved_row, saved_column);
        return;
    }
    uint16_t offset = cell_offset(row, column);
    pc_poke(screen_segment, offset, (uint8_t)character);
    pc_poke(screen_segment, (uint16_t)(offset + 1), (uint8_t)attribute);
}

void fill_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t character,
               int16_t attribute) {
    int16_t width = (int16_t)(right - left + 1);
    if (use_bios) {
        // One BIOS write per row; the cursor is left at the bottom row's left end.
        for (int16_t row = top; row <= bottom; ++row) {
            // Done before the width is tested, so the cursor moves down the rows even when the
            // rectangle has no columns.
            set_cursor(row, left);
            if (width > 0) write_cells(character, attribute, (uint16_t)width);
        }
        return;
    }
    if (width <= 0) return;
    uint16_t offset = cell_offset(top, left);
    // Goes from just past the right edge to the left edge of the next row: a width of 10 writes 20
    // bytes and skips 140, together one row of 160.
    uint16_t row_skip = (uint16_t)((CELLS_PER_ROW - width) * BYTES_PER_CELL);
    for (int16_t row = top; row <= bottom; ++row) {
        for (int16_t column = left; column <= right; ++column) {
            pc_poke(screen_segment, offset, (uint8_t)character);
            pc_poke(screen_segment, (uint16_t)(offset + 1), (uint8_t)attribute);
            offset = (uint16_t)(offset + BYTES_PER_CELL);
        }
        offset = (uint16_t)(offset + row_skip);
    }
}

SavedRect *save_rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    // Sized in 32 bits: a rectangle too big for one block fails like an
    // exhausted allocator instead of wrapping to a short block.
    int32_t count = span(top, bottom) * span(left, right);
    // An empty rectangle adds no cells but still gets a block, so null is left to mean failure.
    int32_t bytes = (int32_t)sizeof(SavedRect) + count * (int32_t)sizeof(uint16_t);
    if (bytes > LARGEST_BLOCK) return nullptr;
    SavedRect *block = (SavedRect *)mem_alloc((uint16_t)bytes);
    if (!block) return nullptr;
    block->top = top;
    block->left = left;
    block->bottom = bottom;
    block->right = right;
    uint16_t *cell = block->cells;
    for (int16_t row = top; row <= bottom; ++row) {
        for (int16_t column = left; column <= right; ++column) {
            if (use_bios) {
                // The BIOS read does not advance the cursor, so it is moved for each cell and ends
                // at the bottom right corner.
                set_cursor(row, column);
                *cell++ = bios_read_cell();
            } else {
                *cell++ = pc_peek_word(screen_segment, cell_offset(row, column));
            }
        }
    }
    return block;
}

// Needs a block from a successful save_rect, as its bounds are read without a null test. The block
// is freed at the end, so it can be restored only once.
void restore_rect(SavedRect *block) {
    const uint16_t *cell = block->cells;
    for (int16_t row = block->top; row <= block->bottom; ++row) {
        for (int16_t column = block->left; column <= block->right; ++column) {
            uint16_t word = *cell++;
            if (use_bios) {
                set_cursor(row, column);
                // The word 0x1F41 splits into character 0x41 and attribute 0x1F.
                bios_write_cell((int16_t)(word & LOW_BYTE), (int16_t)(word >> 8));
            } else {
                pc_poke_word(screen_segment, cell_offset(row, column), word);
            }
        }
    }
    mem_free(block);
}
