// The date and time fields: typing over the digits, and their checks.
#pragma once
#include <cstdint>

namespace setup {

// Field handlers; they return with field_result 0, 1, 6, 7, 8 or 9.
void edit_date(uint8_t row, uint8_t col);
void edit_time(uint8_t row, uint8_t col);

// Read the field from the screen; on an invalid value show the error and
// set field_result to 5.
void check_date();
void check_time();

// The column after a digit typed at `col`, skipping the colons and
// stopping on `last_col`; and the column after a Backspace.
uint8_t column_after_digit(uint8_t col, uint8_t last_col);
uint8_t column_after_backspace(uint8_t col);

// The rules of the checks, on the numbers as read from the cells.
inline bool century_valid(int16_t century) { return century >= 19 && century <= 20; }
inline bool month_valid(int16_t month) { return month >= 1 && month <= 12; }
inline bool day_valid(int16_t day) { return day >= 1 && day <= 31; }
inline bool hour_valid(int16_t hour) { return hour >= 0 && hour <= 23; }
inline bool minute_valid(int16_t minute) { return minute >= 0 && minute <= 59; }  // and seconds
bool check_day_of_month(int16_t month, int16_t day, int16_t year);
bool date_valid(int16_t month, int16_t day, int16_t century, int16_t year);
bool time_valid(int16_t hour, int16_t minute, int16_t second);

}  // namespace setup
