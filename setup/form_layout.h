// Where the items and their value cells stand on the form.
#pragma once
#include <cstdint>

namespace setup {

// Item n stands on row 2 x (n - 1): item 1 on row 0, item 8 on row 14. put_item_number works out
// its row by that rule, so a row changed here must change there too.
inline constexpr uint8_t date_row = 0;
inline constexpr uint8_t time_row = 2;
inline constexpr uint8_t first_digit_col = 11;  // date and time
// Month at 11-12, day at 14-15, century and year at 17-20. The clock code has 11, 14, 17 and 19 as
// plain numbers, so changing the constants does not move those cells.
inline constexpr uint8_t date_last_col = 20;
inline constexpr uint8_t time_last_col = 18;

inline constexpr uint8_t diskette_row = 4;
inline constexpr uint8_t diskette_a_col = 13;
inline constexpr uint8_t diskette_b_col = 29;

inline constexpr uint8_t disk_row = 6;
inline constexpr uint8_t disk_c_col = 18;
inline constexpr uint8_t disk_d_col = 34;

inline constexpr uint8_t video_row = 8;
inline constexpr uint8_t video_col = 16;

inline constexpr uint8_t main_memory_row = 10;
inline constexpr uint8_t main_memory_col = 28;

inline constexpr uint8_t ext_memory_row = 12;
inline constexpr uint8_t ext_memory_col = 28;

inline constexpr uint8_t coprocessor_row = 14;
inline constexpr uint8_t coprocessor_col = 23;

inline constexpr uint8_t instructions_row = 20;
inline constexpr uint8_t instructions_col = 2;

// From field 4 on the item number falls behind the field number, since items 3 and 4 have two
// fields each: field 10 is item 8.
struct FieldPlace {
    uint8_t item;  // 1-8, the number that marks it
    uint8_t row, col;
};

// Indexed by field number 1-10.
inline constexpr FieldPlace field_places[11] = {
    {0, 0, 0},
    {1, date_row, first_digit_col},
    {2, time_row, first_digit_col},
    {3, diskette_row, diskette_a_col},
    {3, diskette_row, diskette_b_col},
    {4, disk_row, disk_c_col},
    {4, disk_row, disk_d_col},
    {5, video_row, video_col},
    {6, main_memory_row, main_memory_col},
    {7, ext_memory_row, ext_memory_col},
    {8, coprocessor_row, coprocessor_col},
};

}  // namespace setup
