// The video calls that the probe's pages and its probes of the screen
// share, through INT 10h.
#pragma once
#include <stdint.h>

namespace probe {

void set_cursor(uint8_t row, uint8_t col);
uint16_t cursor();  // row in the high byte
// The (attribute, character) word of a cell; the cursor is put back.
uint16_t cell_at(uint8_t row, uint8_t col);
// INT 10h 09h: `count` cells from the cursor, which stays.
void write_cells(uint8_t ch, uint8_t attr, uint16_t count);
// Rows `top` to `bottom` blank, attribute 07h.
void clear_rows(uint8_t top, uint8_t bottom);

}  // namespace probe
