// Writing into and reading from the cells of the form.
#pragma once
#include <cstdint>

namespace setup {

// set_cursor, then the text through the standard output stream.
void print_at(uint8_t row, uint8_t col, const char* text);

// A digit key or a digit cell, "0" to "9".
inline bool is_digit(uint8_t ch) { return ch >= '0' && ch <= '9'; }

// The character of one cell: set_cursor there, then read it.
uint8_t read_cell(uint8_t row, uint8_t col);
// The cell's character less '0', untested for being a digit.
inline int read_screen_digit(uint8_t row, uint8_t col) { return read_cell(row, col) - '0'; }
// A two-character number read as it stands: 10 x first + second.
int16_t read_screen_number(uint8_t row, uint8_t col);

// One character with attribute 07h at (row, col); the cursor stays there.
void put_cell(uint8_t row, uint8_t col, uint8_t ch);

// Empties the type-ahead, then writes the text from the cursor rightwards
// with attribute 07h, one cell per character.
void write_field_text(const char* text);
// 0-99 at the cursor: one cell below 10, two from 10 up.
void show_small_number(uint8_t number);

}  // namespace setup
