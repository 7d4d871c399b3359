/*
 * Moves characters between the program and the cells of the form, all by way of the one screen
 * cursor, so a call here can leave it somewhere else. print_at goes through standard output, while
 * put_cell, write_field_text and show_small_number write a character with its attribute and move
 * the cursor themselves.
 */
#include "setup/form_output.h"

#include "conlib/screen.h"
#include "platform/dos.h"

namespace setup {

void print_at(uint8_t row, uint8_t col, const char* text) {
    conlib::set_cursor(row, col);
    platform::std_printf("%s", text);
}

uint8_t read_cell(uint8_t row, uint8_t col) {
    conlib::set_cursor(row, col);
    return conlib::read_screen_char().ch;
}

// Cells '1' and '5' give 15. A blank counts as 32 - 48 = -16, so "5 " would give 34: test both
// cells with is_digit where a blank can occur.
int16_t read_screen_number(uint8_t row, uint8_t col) {
    int first = read_screen_digit(row, col);
    int second = read_screen_digit(row, uint8_t(col + 1));
    return int16_t(10 * first + second);
}

void put_cell(uint8_t row, uint8_t col, uint8_t ch) {
    conlib::set_cursor(row, col);
    conlib::put_char_attr(ch, conlib::normal_attr);
}

void write_field_text(const char* text) {
    platform::Regs r;
    r.ah = 0x0C;  // empty the type-ahead buffer
    r.al = 0x00;  // and call no input function after it
    platform::int21(r);
    for (; *text != '\0'; ++text) {
        conlib::put_char_attr(uint8_t(*text), conlib::normal_attr);
        conlib::advance_cursor();
    }
}

// 47 writes '4' from 47 / 10 and then '7' from 47 % 10. From 100 up the first character would no
// longer be a digit.
void show_small_number(uint8_t number) {
    if (number >= 10) {
        conlib::put_char_attr(uint8_t('0' + number / 10), conlib::normal_attr);
        conlib::advance_cursor();
    }
    conlib::put_char_attr(uint8_t('0' + number % 10), conlib::normal_attr);
}

}  // namespace setup
