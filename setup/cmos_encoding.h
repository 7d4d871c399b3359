// The CMOS register map and the encodings of its fields: plain values in,
// plain values out, no port access.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace setup {

namespace reg {
inline constexpr uint8_t alarm_seconds = 0x01;
inline constexpr uint8_t alarm_minutes = 0x03;
inline constexpr uint8_t alarm_hours = 0x05;
inline constexpr uint8_t status_a = 0x0A;
inline constexpr uint8_t status_b = 0x0B;
inline constexpr uint8_t diagnostic = 0x0E;
inline constexpr uint8_t diskette = 0x10;
inline constexpr uint8_t reserved_11 = 0x11;
inline constexpr uint8_t fixed_disk = 0x12;
inline constexpr uint8_t reserved_13 = 0x13;
inline constexpr uint8_t equipment = 0x14;
inline constexpr uint8_t base_low = 0x15;
inline constexpr uint8_t base_high = 0x16;
inline constexpr uint8_t ext_low = 0x17;
inline constexpr uint8_t ext_high = 0x18;
inline constexpr uint8_t disk_c_ext_type = 0x19;
inline constexpr uint8_t disk_d_ext_type = 0x1A;
inline constexpr uint8_t reserved_first = 0x1B;
inline constexpr uint8_t reserved_last = 0x2D;
inline constexpr uint8_t checksum_high = 0x2E;
inline constexpr uint8_t checksum_low = 0x2F;
inline constexpr uint8_t ext_low_copy = 0x30;
inline constexpr uint8_t ext_high_copy = 0x31;
inline constexpr uint8_t checksum_first = 0x10;  // the sum covers 10h-2Dh
inline constexpr int checksum_count = 30;
}  // namespace reg

// Status register A: 32.768 kHz time base, 1024 Hz periodic rate.
inline constexpr uint8_t status_a_start = 0xA6;
// Status register B: 24-hour mode, BCD, no interrupts.
inline constexpr uint8_t status_b_start = 0x02;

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

// Fixed-disk type from its nibble of 12h and its extended type register.
uint8_t stored_disk_type(uint8_t nibble, uint8_t ext_type);
struct DiskTypeCode {
    uint8_t nibble;
    uint8_t ext_type;  // 00h unless the type is 16 or more
};
DiskTypeCode encode_disk_type(uint8_t type);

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

// Equipment byte fields, each a read-modify-write with its mask.
inline uint8_t with_diskette_count(uint8_t eq, uint8_t drive_b_code) {
    return uint8_t((eq & 0x3F) | (drive_b_code != 0 ? 0x40 : 0x00));
}
inline uint8_t with_video(uint8_t eq, uint8_t code) { return uint8_t((eq & 0xCF) | (code & 3) << 4); }
inline uint8_t with_coprocessor(uint8_t eq, bool installed) {
    return uint8_t((eq & 0xFD) | (installed ? 0x02 : 0x00));
}
// Diskettes present, reserved bits clear.
inline uint8_t finished_equipment(uint8_t eq) { return uint8_t((eq & 0xF2) | 0x01); }

// Sum modulo 65536 of the 30 configuration bytes 10h-2Dh.
uint16_t config_checksum(std::span<const uint8_t, reg::checksum_count> regs);

}  // namespace setup
