// The diskette, fixed-disk, video, memory and coprocessor fields.
#pragma once
#include <cstdint>

namespace setup {

// Spacebar fields: each Space shows the next text of the field's list.
void cycle_diskette_type(uint8_t row, uint8_t col);
void cycle_video_card(uint8_t row, uint8_t col);
void cycle_main_memory(uint8_t row, uint8_t col);
void cycle_coprocessor(uint8_t row, uint8_t col);

// A type number of one or two digits, or "*" for no drive.
void edit_disk_type(uint8_t row, uint8_t col);
void check_disk_type_c();
void check_disk_type_d();
// The rule of the check on the field's first two characters.
bool disk_type_valid(uint8_t first, uint8_t second, uint8_t max_type);

// A typed size in KB, or steps of 64 with "+" and "-".
void edit_ext_memory(uint8_t row, uint8_t col);
// Gives back whether the typed number was accepted.
bool enter_ext_memory_number(uint8_t first_digit, uint8_t row, uint8_t col);

inline constexpr uint16_t ext_memory_limit = 15360;
inline constexpr uint16_t ext_memory_step = 64;
uint16_t ext_memory_plus(uint16_t kb);
uint16_t ext_memory_minus(uint16_t kb);
bool typed_ext_memory_valid(uint32_t kb);
// The typed number after one more digit. It is kept beyond 16 bits, so a
// size too large is refused instead of being taken modulo 65536; a digit
// that would not fit the field's seven columns is not taken.
inline constexpr uint32_t ext_memory_typed_most = 9999999;
inline uint32_t with_digit(uint32_t number, uint8_t digit) {
    const uint32_t next = number * 10 + digit;
    return next > ext_memory_typed_most ? number : next;
}

}  // namespace setup
