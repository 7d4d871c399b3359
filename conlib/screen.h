// Screen output over BIOS video and DOS character output, page 0.
#pragma once
#include <cstdint>

namespace conlib {

inline constexpr uint8_t normal_attr = 0x07;

struct CursorInfo {
    uint8_t row, col;
    uint8_t start_line, end_line;
};

struct ScreenChar {
    uint8_t ch, attr;
};

void set_cursor(uint8_t row, uint8_t col);
CursorInfo get_cursor();
ScreenChar read_screen_char();
void set_text_mode();
void clear_screen();
#ifdef CONLIB_SETUP
// Fills with attribute 07h.
void scroll_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines);
#else
void scroll_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t attr);
#endif
void put_char_attr(uint8_t ch, uint8_t attr);
void put_char(uint8_t ch);
void advance_cursor();
void erase_char_at(uint8_t row, uint8_t col);
void dos_put_char(uint8_t ch);
// Both give back the reference just past the text's NUL.
const char* print_string(const char* text);
const char* print_string_attr(const char* text, uint8_t attr);
void print_decimal(uint16_t number);

}  // namespace conlib
