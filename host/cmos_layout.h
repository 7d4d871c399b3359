// The CMOS register map and its encodings, as the folder tool writes and
// decodes them (cmos.bin is the 64 registers in register order).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace host::cmos {

using Image = std::array<uint8_t, 64>;

// Clock registers, BCD.
inline constexpr uint8_t seconds = 0x00;
inline constexpr uint8_t minutes = 0x02;
inline constexpr uint8_t hours = 0x04;
inline constexpr uint8_t weekday = 0x06;  // 1 = Sunday
inline constexpr uint8_t day = 0x07;
inline constexpr uint8_t month = 0x08;
inline constexpr uint8_t year = 0x09;
inline constexpr uint8_t status_a = 0x0A;
inline constexpr uint8_t status_b = 0x0B;
inline constexpr uint8_t status_c = 0x0C;
inline constexpr uint8_t status_d = 0x0D;
inline constexpr uint8_t diagnostic = 0x0E;
inline constexpr uint8_t shutdown = 0x0F;
// Configuration, covered by the checksum (10h-2Dh).
inline constexpr uint8_t diskettes = 0x10;    // high nibble A, low nibble B
inline constexpr uint8_t fixed_disks = 0x12;  // high nibble C, low nibble D
inline constexpr uint8_t equipment = 0x14;
inline constexpr uint8_t base_low = 0x15;
inline constexpr uint8_t base_high = 0x16;
inline constexpr uint8_t ext_low = 0x17;
inline constexpr uint8_t ext_high = 0x18;
inline constexpr uint8_t ext_type_c = 0x19;
inline constexpr uint8_t ext_type_d = 0x1A;
inline constexpr uint8_t sum_first = 0x10;
inline constexpr uint8_t sum_last = 0x2D;
inline constexpr uint8_t checksum_high = 0x2E;
inline constexpr uint8_t checksum_low = 0x2F;
inline constexpr uint8_t ext_copy_low = 0x30;
inline constexpr uint8_t ext_copy_high = 0x31;
inline constexpr uint8_t century = 0x32;

// Diskette type codes (one nibble of 10h).
inline constexpr uint8_t diskette_none = 0;
inline constexpr uint8_t diskette_2d = 1;
inline constexpr uint8_t diskette_2hd = 2;
// "none", "2D", "2HD"; empty for codes 3-15.
std::string_view diskette_name(uint8_t code);

// Standard fixed-disk types, 17 sectors per track.
struct DiskType {
    int number;
    uint16_t cylinders;
    uint8_t heads;
};
std::span<const DiskType> standard_disk_types();
std::optional<DiskType> standard_disk_type(int number);
inline constexpr int user_disk_type = 47;
// The lowest standard type with this geometry; 47 when none has it.
int disk_type_for(uint16_t cylinders, uint8_t heads, uint8_t sectors);

// Fixed-disk type of drive 0 (C) or 1 (D): nibble 0 none, 1-14 itself,
// Fh the extended register when it holds 16-47, else 15.
int fixed_disk_type(const Image& r, int drive);
// The reverse: 16 and up as nibble Fh plus the extended register; 0-15
// as the nibble with 00h in the extended register.
void set_fixed_disk_type(Image& r, int drive, int type);

// Equipment byte 14h.
inline constexpr uint8_t equip_diskettes = 0x01;
inline constexpr uint8_t equip_coprocessor = 0x02;
inline constexpr uint8_t video_ega = 0, video_color40 = 1, video_color80 = 2, video_mono = 3;
inline uint8_t equipment_video(uint8_t e) { return (e >> 4) & 3; }
inline int equipment_diskette_drives(uint8_t e) { return ((e >> 6) & 3) + 1; }
std::string_view video_name(uint8_t code);

inline uint16_t word(const Image& r, uint8_t low) { return uint16_t(r[low] | r[low + 1] << 8); }
inline void set_word(Image& r, uint8_t low, uint16_t v) {
    r[low] = uint8_t(v);
    r[low + 1] = uint8_t(v >> 8);
}

// Sum of 10h-2Dh modulo 65536, and the one stored in 2Eh (high), 2Fh (low).
uint16_t checksum(const Image& r);
inline uint16_t stored_checksum(const Image& r) { return uint16_t(r[checksum_high] << 8 | r[checksum_low]); }
void store_checksum(Image& r);

inline uint8_t to_bcd(int v) { return uint8_t((v / 10) << 4 | v % 10); }
// Digits as stored; nibbles above 9 give values above 9.
inline int from_bcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace host::cmos
