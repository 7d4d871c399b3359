// The AT's hardware encodings: the CMOS register map and the encodings of
// its fields, BCD, and the packed cylinder word of INT 13h. Plain values in
// and out, no port access and nothing of a library, so that the machine,
// the folder code and the programs (in their DOS build too) share one home
// for each encoding.
#pragma once
#include <stdint.h>

namespace platform {

// Packed BCD: one decimal digit a nibble.
constexpr uint8_t to_bcd(int value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }  // 0-99
constexpr bool is_bcd(uint8_t bcd) { return (bcd >> 4) <= 9 && (bcd & 0x0F) <= 9; }
// The digits as stored; a nibble above 9 gives a value above 99.
constexpr int bcd_value(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

namespace cmos {

inline constexpr uint16_t select_port = 0x70;
inline constexpr uint16_t data_port = 0x71;
inline constexpr int register_count = 64;
// Bit 7 of the select port masks NMI; the chip decodes the bits below.
inline constexpr uint8_t register_mask = 0x3F;

// The clock registers, BCD.
inline constexpr uint8_t seconds = 0x00;
inline constexpr uint8_t alarm_seconds = 0x01;
inline constexpr uint8_t minutes = 0x02;
inline constexpr uint8_t alarm_minutes = 0x03;
inline constexpr uint8_t hours = 0x04;
inline constexpr uint8_t alarm_hours = 0x05;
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
// The configuration, covered by the checksum.
inline constexpr uint8_t diskettes = 0x10;    // high nibble A, low nibble B
inline constexpr uint8_t reserved_11 = 0x11;
inline constexpr uint8_t fixed_disks = 0x12;  // high nibble C, low nibble D
inline constexpr uint8_t reserved_13 = 0x13;
inline constexpr uint8_t equipment = 0x14;
inline constexpr uint8_t base_low = 0x15;
inline constexpr uint8_t base_high = 0x16;
inline constexpr uint8_t ext_low = 0x17;
inline constexpr uint8_t ext_high = 0x18;
inline constexpr uint8_t ext_type_c = 0x19;
inline constexpr uint8_t ext_type_d = 0x1A;
inline constexpr uint8_t reserved_first = 0x1B;
inline constexpr uint8_t reserved_last = 0x2D;
inline constexpr uint8_t checksum_high = 0x2E;
inline constexpr uint8_t checksum_low = 0x2F;
inline constexpr uint8_t ext_copy_low = 0x30;
inline constexpr uint8_t ext_copy_high = 0x31;
inline constexpr uint8_t century = 0x32;

// The registers that follow the clock (the day of the week among them).
inline constexpr uint8_t clock_registers[] = {seconds, minutes, hours, weekday, day, month, year, century};
constexpr bool is_clock_register(uint8_t index) {
    for (uint8_t r : clock_registers)
        if (r == index) return true;
    return false;
}

// Status register A: bit 7 is update in progress; the start value is the
// 32.768 kHz time base with the 1024 Hz periodic rate.
inline constexpr uint8_t status_a_update = 0x80;
inline constexpr uint8_t status_a_start = 0xA6;
// Status register B: 24-hour mode, BCD, no interrupts.
inline constexpr uint8_t status_b_start = 0x02;

// The checksum: the sum modulo 65536 of the configuration bytes 10h-2Dh,
// kept in 2Eh (high) and 2Fh (low).
inline constexpr uint8_t checksum_first = 0x10;
inline constexpr uint8_t checksum_last = 0x2D;
inline constexpr int checksum_count = checksum_last - checksum_first + 1;  // 30
// `config` holds the registers from 10h on.
constexpr uint16_t config_checksum(const uint8_t* config) {
    uint16_t sum = 0;
    for (int i = 0; i < checksum_count; ++i) sum = uint16_t(sum + config[i]);
    return sum;
}

// Diskette type codes, one nibble of 10h.
inline constexpr uint8_t diskette_none = 0;
inline constexpr uint8_t diskette_2d = 1;
inline constexpr uint8_t diskette_2hd = 2;

// Fixed-disk types: the nibble of 12h for drive 0 (C, high nibble) or 1
// (D, low nibble); nibble Fh stands for the drive's extended type register
// when that holds 16-47, else for type 15.
inline constexpr uint8_t extended_nibble = 0x0F;
inline constexpr uint8_t first_extended_type = 16;
inline constexpr uint8_t user_disk_type = 47;
constexpr uint8_t disk_nibble(uint8_t fixed_disks_value, int drive) {
    return drive == 0 ? uint8_t(fixed_disks_value >> 4) : uint8_t(fixed_disks_value & 0x0F);
}
constexpr uint8_t with_disk_nibble(uint8_t fixed_disks_value, int drive, uint8_t nibble) {
    return drive == 0 ? uint8_t((fixed_disks_value & 0x0F) | (nibble & 0x0F) << 4)
                      : uint8_t((fixed_disks_value & 0xF0) | (nibble & 0x0F));
}
constexpr uint8_t disk_nibbles(uint8_t nibble_c, uint8_t nibble_d) {
    return uint8_t((nibble_c & 0x0F) << 4 | (nibble_d & 0x0F));
}
constexpr uint8_t ext_type_register(int drive) { return drive == 0 ? ext_type_c : ext_type_d; }
constexpr uint8_t disk_type_of(uint8_t nibble, uint8_t ext_type) {
    nibble &= 0x0F;
    if (nibble != extended_nibble) return nibble;
    return (ext_type >= first_extended_type && ext_type <= user_disk_type) ? ext_type : 15;
}
struct DiskTypeCode {
    uint8_t nibble;
    uint8_t ext_type;  // 00h unless the type is 16 or more
};
constexpr DiskTypeCode encode_disk_type(uint8_t type) {
    if (type >= first_extended_type) return {extended_nibble, type};
    return {type, 0x00};
}

// The equipment byte 14h: bit 0 diskettes present, bit 1 coprocessor,
// bits 5-4 the video card, bits 7-6 the diskette drives less 1.
inline constexpr uint8_t equip_diskettes = 0x01;
inline constexpr uint8_t equip_coprocessor = 0x02;
inline constexpr uint8_t video_ega = 0, video_color40 = 1, video_color80 = 2, video_mono = 3;
constexpr uint8_t equipment_video(uint8_t eq) { return (eq >> 4) & 3; }
constexpr int equipment_diskette_drives(uint8_t eq) { return ((eq >> 6) & 3) + 1; }
// Each field a read-modify-write with its mask.
constexpr uint8_t with_diskette_count(uint8_t eq, uint8_t drive_b_code) {
    return uint8_t((eq & 0x3F) | (drive_b_code != 0 ? 0x40 : 0x00));
}
constexpr uint8_t with_video(uint8_t eq, uint8_t code) { return uint8_t((eq & 0xCF) | (code & 3) << 4); }
constexpr uint8_t with_coprocessor(uint8_t eq, bool installed) {
    return uint8_t((eq & ~equip_coprocessor) | (installed ? equip_coprocessor : 0x00));
}
// Diskettes present, reserved bits clear.
constexpr uint8_t finished_equipment(uint8_t eq) { return uint8_t((eq & 0xF2) | equip_diskettes); }

}  // namespace cmos

namespace disk {

// The cylinder word of INT 13h (CX): the low 8 bits of the cylinder in CH,
// its bits 9-8 in bits 7-6 of CL, the sector number in bits 5-0.
constexpr uint16_t pack_cylinder(uint16_t cylinder) {
    return uint16_t((cylinder & 0xFF) << 8 | (cylinder >> 2 & 0xC0));  // sector field 0
}
constexpr uint16_t cylinder_of(uint16_t packed) { return uint16_t(packed >> 8 | (packed & 0xC0) << 2); }
constexpr uint8_t sector_of(uint16_t packed) { return uint8_t(packed & 0x3F); }
// The highest cylinder the 10 bits hold.
inline constexpr uint16_t max_cylinder = 0x3FF;

}  // namespace disk

}  // namespace platform
