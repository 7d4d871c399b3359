/*
 * Edits the date and time in place, then validates what stands on the screen. The cells themselves
 * hold the typed value: the editor writes each digit straight to them, and the checks read the
 * numbers back by fixed column once editing has ended. A failed check reports through the shared
 * field_result, which makes the form loop enter the same field again.
 */
#include "setup/date_time_items.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "setup/form.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"
#include "setup/navigation.h"
#include "setup/setup_state.h"

namespace setup {

// From column 12 the step lands on the colon at 13 and goes on to 14. At last_col the cursor
// stays, so further digits overwrite that cell.
uint8_t column_after_digit(uint8_t col, uint8_t last_col) {
    ++col;
    if (col == 13 || col == 16) ++col;  // the colons
    return col > last_col ? last_col : col;
}

uint8_t column_after_backspace(uint8_t col) {
    // Signed, so that column 0 gives -1 and is clamped instead of wrapping to 255.
    int c = col - 1;
    if (c == 13 || c == 16) --c;
    return c < first_digit_col ? first_digit_col : uint8_t(c);
}

namespace {

// Both fields alike; only the last digit position differs.
void edit_digits(uint8_t row, uint8_t col, uint8_t last_col) {
    // The passed column is dropped and the cursor is not moved here, so the caller must already
    // have put it on first_digit_col.
    col = first_digit_col;
    for (;;) {
        uint8_t key = conlib::read_key();
        if (ends_field(key)) return;
        if (key == 0x08) {
            col = column_after_backspace(col);
            conlib::set_cursor(row, col);
        } else if (is_digit(key)) {
            conlib::put_char_attr(key, conlib::normal_attr);
            col = column_after_digit(col, last_col);
            conlib::set_cursor(row, col);
        }
    }
}

}  // namespace

void edit_date(uint8_t row, uint8_t col) { edit_digits(row, col, date_last_col); }
void edit_time(uint8_t row, uint8_t col) { edit_digits(row, col, time_last_col); }

// Tests only the end of the month: April 32 would pass, so day_valid has to run first. With year
// 88, 29 February passes; with 89 it fails, as 89 % 4 is 1.
bool check_day_of_month(int16_t month, int16_t day, int16_t year) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return day != 31;
    case 2:
        if (day > 29) return false;
        return !(day == 29 && year % 4 != 0);
    default: return true;
    }
}

bool date_valid(int16_t month, int16_t day, int16_t century, int16_t year) {
    return century_valid(century) && month_valid(month) && day_valid(day) && check_day_of_month(month, day, year);
}

bool time_valid(int16_t hour, int16_t minute, int16_t second) {
    return hour_valid(hour) && minute_valid(minute) && minute_valid(second);
}

namespace {
void reject_field() {
    show_field_error();
    field_result = result_invalid;
}
}  // namespace

// Each value is read only once the ones before it have passed.
void check_date() {
    current_field = field_date;
    // The four year digits are read as two numbers: 1988 gives century 19 here and year 88 from
    // column 19.
    int16_t century = read_screen_number(date_row, 17);
    if (!century_valid(century)) return reject_field();
    int16_t year = read_screen_number(date_row, 19);
    int16_t month = read_screen_number(date_row, 11);
    if (!month_valid(month)) return reject_field();
    int16_t day = read_screen_number(date_row, 14);
    if (!day_valid(day)) return reject_field();
    if (!check_day_of_month(month, day, year)) return reject_field();
}

void check_time() {
    current_field = field_time;
    int16_t hour = read_screen_number(time_row, 11);
    if (!hour_valid(hour)) return reject_field();
    int16_t minute = read_screen_number(time_row, 14);
    if (!minute_valid(minute)) return reject_field();
    int16_t second = read_screen_number(time_row, 17);
    if (!minute_valid(second)) return reject_field();
}

}  // namespace setup
