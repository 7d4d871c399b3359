// cmos.bin as the folder code writes and decodes it: the 64 registers in
// register order, with the names the folder tool shows and the table of
// standard fixed-disk types. The register map and the field encodings are
// the platform's.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/encodings.h"

namespace folder::cmos {

using Image = std::array<uint8_t, platform::cmos::register_count>;

// Diskette type (one nibble of 10h) by name: "none", "2D", "2HD"; empty for codes 3-15.
std::string_view diskette_name(uint8_t code);

// Standard fixed-disk types, 17 sectors per track.
struct DiskType {
    int number;
    uint16_t cylinders;
    uint8_t heads;
};
std::span<const DiskType> standard_disk_types();
std::optional<DiskType> standard_disk_type(int number);
// The lowest standard type with this geometry; 47 when none has it.
int disk_type_for(uint16_t cylinders, uint8_t heads, uint8_t sectors);

// Fixed-disk type of drive 0 (C) or 1 (D): nibble 0 none, 1-14 itself,
// Fh the extended register when it holds 16-47, else 15.
int fixed_disk_type(const Image& r, int drive);
// The reverse: 16 and up as nibble Fh plus the extended register; 0-15
// as the nibble with 00h in the extended register.
void set_fixed_disk_type(Image& r, int drive, int type);

// The video card of the equipment byte 14h by name.
std::string_view video_name(uint8_t code);

inline uint16_t word(const Image& r, uint8_t low) { return uint16_t(r[low] | r[low + 1] << 8); }
inline void set_word(Image& r, uint8_t low, uint16_t v) {
    r[low] = uint8_t(v);
    r[low + 1] = uint8_t(v >> 8);
}

// Sum of 10h-2Dh modulo 65536, and the one stored in 2Eh (high), 2Fh (low).
uint16_t checksum(const Image& r);
inline uint16_t stored_checksum(const Image& r) {
    return uint16_t(r[platform::cmos::checksum_high] << 8 | r[platform::cmos::checksum_low]);
}
void store_checksum(Image& r);

}  // namespace folder::cmos
