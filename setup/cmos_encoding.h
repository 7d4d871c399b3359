// The CMOS fields as the form shows and reads them: plain values in, plain
// values out, no port access. The register map and the field encodings
// themselves are the platform's.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/encodings.h"

namespace setup {

namespace cmos = platform::cmos;

// A packed BCD byte as the form shows it: '0' plus each nibble, so a
// nibble above 9 shows as the character that follows '9' (Ah as ':').
inline uint8_t bcd_first_char(uint8_t bcd) { return uint8_t('0' + (bcd >> 4)); }
inline uint8_t bcd_second_char(uint8_t bcd) { return uint8_t('0' + (bcd & 0x0F)); }
// Two cells read back into one packed BCD byte.
inline uint8_t bcd_of_chars(uint8_t first, uint8_t second) {
    return uint8_t((first - '0') * 16 + (second - '0'));
}

// Diskette code of one nibble of 10h: "***", "2D ", "2HD"; nullptr for a
// code the form has no text for.
const char* diskette_text(uint8_t code);
// The middle character of a diskette field: '*' 0, 'D' 1, 'H' 2, else 0.
uint8_t diskette_code_of_char(uint8_t ch);

// Video card, bits 5-4 of 14h, as the stored display writes it.
const char* video_text(uint8_t code);
// The code read back from the video field: the character at column 16,
// and for a colour card the one at column 35.
uint8_t video_code_of_chars(uint8_t first, uint8_t at_35);

// Base memory sizes the form knows: "256", "512", "640", else nullptr.
const char* main_memory_text(uint16_t kb);
// The first character of the main memory field: '2', '5', '6'; nullopt
// for anything else (the field was left blank).
std::optional<uint16_t> main_memory_of_char(uint8_t ch);

}  // namespace setup
