// Screen cells and rectangles: the hardware cursor, single cells, and rectangles filled, saved and restored.
#pragma once

#include <stdint.h>

#include "screen/winlib.h"

// Screen memory holds this many cells per row, whatever the mode's width.
enum : int16_t { CELLS_PER_ROW = 80 };

// The hardware cursor of video page 0; always through the BIOS.
void set_cursor(int16_t row, int16_t column);
void read_cursor(int16_t *row, int16_t *column);

// One cell at the hardware cursor, through the BIOS; the cursor stays. The
// cell word has the character in its low byte and the attribute in its high.
void bios_write_cell(int16_t character, int16_t attribute);
uint16_t bios_read_cell(void);

// The operations below go through the BIOS when use_bios is non-zero, else
// straight to screen memory at screen_segment; the direct path never moves
// the cursor.
void put_cell(int16_t row, int16_t column, int16_t attribute, int16_t character);
void fill_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t character,
               int16_t attribute);

// A heap block with the rectangle's cells, or null when no memory is left.
// restore_rect puts the cells back where they came from and frees the block.
SavedRect *save_rect(int16_t top, int16_t left, int16_t bottom, int16_t right);
void restore_rect(SavedRect *block);
