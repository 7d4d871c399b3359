#include "setup/recording.h"

#include "platform/bios.h"
#include "setup/cmos_access.h"
#include "setup/cmos_encoding.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"

namespace setup {

namespace {

// One packed BCD byte from two digit cells; false when a cell holds no
// digit (the editors never leave one, but a clock that returned a nibble
// above 9 shows one).
bool read_bcd_pair(uint8_t row, uint8_t col, uint8_t& bcd) {
    uint8_t first = read_cell(row, col);
    uint8_t second = read_cell(row, uint8_t(col + 1));
    bcd = bcd_of_chars(first, second);
    return is_digit(first) && is_digit(second);
}

// The fixed-disk type of a field: '*' none, one or two digits. A field
// that holds neither keeps the drive's stored type, read before 19h and
// 1Ah are cleared.
uint8_t disk_type_of_field(uint8_t col, bool drive_c) {
    uint8_t first = read_cell(disk_row, col);
    if (first == '*') return 0;
    uint8_t second = read_cell(disk_row, uint8_t(col + 1));
    if (is_digit(first) && second == ' ') return uint8_t(first - '0');
    if (is_digit(first) && is_digit(second)) return uint8_t(10 * (first - '0') + (second - '0'));
    uint8_t disks = cmos_read(cmos::fixed_disks);
    if (drive_c) return read_disk_type(cmos::disk_nibble(disks, 0), cmos::ext_type_c);
    return read_disk_type(cmos::disk_nibble(disks, 1), cmos::ext_type_d);
}

// The digits from column 28 rightwards, as long as there are digits; no
// digit at all keeps the stored size.
uint16_t ext_memory_of_field() {
    uint16_t kb = 0;
    uint8_t col = ext_memory_col;
    for (; col < 80; ++col) {
        uint8_t ch = read_cell(ext_memory_row, col);
        if (!is_digit(ch)) break;
        kb = uint16_t(kb * 10 + (ch - '0'));
    }
    if (col > ext_memory_col) return kb;
    return cmos_read_word(cmos::ext_high, cmos::ext_low);
}

// BIOS time-of-day set function `ah` (05h date, 03h time).
void set_clock(uint8_t ah, uint8_t ch, uint8_t cl, uint8_t dh, uint8_t dl) {
    platform::Regs r;
    r.ah = ah;
    r.ch = ch;
    r.cl = cl;
    r.dh = dh;
    r.dl = dl;
    platform::int1a(r);
}

void update_equipment(uint8_t (*change)(uint8_t eq, uint8_t value), uint8_t value) {
    cmos_write(cmos::equipment, change(cmos_read(cmos::equipment), value));
}

}  // namespace

void set_clock_date() {
    uint8_t month, day, century, year;
    bool digits = read_bcd_pair(date_row, 11, month);
    digits = read_bcd_pair(date_row, 14, day) && digits;
    digits = read_bcd_pair(date_row, 17, century) && digits;
    digits = read_bcd_pair(date_row, 19, year) && digits;
    if (!digits) return;  // the clock keeps its date rather than a non-BCD one
    set_clock(0x05, century, year, month, day);
}

void set_clock_time() {
    uint8_t hours, minutes, seconds;
    bool digits = read_bcd_pair(time_row, 11, hours);
    digits = read_bcd_pair(time_row, 14, minutes) && digits;
    digits = read_bcd_pair(time_row, 17, seconds) && digits;
    if (!digits) return;  // the clock keeps its time rather than a non-BCD one
    set_clock(0x03, hours, minutes, seconds, 0x00);  // DL 00h: standard time
}

void record_setup() {
    // Diskette types and the number of drives.
    uint8_t a = diskette_code_of_char(read_cell(diskette_row, diskette_a_col + 1));
    uint8_t b = diskette_code_of_char(read_cell(diskette_row, diskette_b_col + 1));
    cmos_write(cmos::diskettes, uint8_t(a * 16 + b));
    update_equipment([](uint8_t eq, uint8_t code) { return cmos::with_diskette_count(eq, code); }, b);

    // Fixed disks; a type of 16 or more goes to the extended type register.
    cmos::DiskTypeCode c = cmos::encode_disk_type(disk_type_of_field(disk_c_col, true));
    cmos::DiskTypeCode d = cmos::encode_disk_type(disk_type_of_field(disk_d_col, false));
    cmos_write(cmos::ext_type_c, 0x00);
    cmos_write(cmos::ext_type_d, 0x00);
    if (c.ext_type != 0) cmos_write(cmos::ext_type_c, c.ext_type);
    if (d.ext_type != 0) cmos_write(cmos::ext_type_d, d.ext_type);
    cmos_write(cmos::fixed_disks, cmos::disk_nibbles(c.nibble, d.nibble));

    // Video card.
    uint8_t first = read_cell(video_row, video_col);
    uint8_t at_35 = first == 'C' ? read_cell(video_row, 35) : 0;
    update_equipment(cmos::with_video, video_code_of_chars(first, at_35));

    // Main memory; a blank field keeps the stored size as it is.
    uint16_t base;
    if (auto kb = main_memory_of_char(read_cell(main_memory_row, main_memory_col))) {
        base = *kb;
    } else {
        base = cmos_read_word(cmos::base_high, cmos::base_low);
    }
    cmos_write(cmos::base_high, uint8_t(base >> 8));
    cmos_write(cmos::base_low, uint8_t(base));

    // Extended memory and its second copy.
    uint16_t ext = ext_memory_of_field();
    cmos_write(cmos::ext_high, uint8_t(ext >> 8));
    cmos_write(cmos::ext_copy_high, uint8_t(ext >> 8));
    cmos_write(cmos::ext_low, uint8_t(ext));
    cmos_write(cmos::ext_copy_low, uint8_t(ext));

    // Coprocessor.
    bool installed = read_cell(coprocessor_row, coprocessor_col) != 'N';
    update_equipment([](uint8_t eq, uint8_t bit) { return cmos::with_coprocessor(eq, bit != 0); }, installed);

    for (uint8_t r = cmos::reserved_first; r <= cmos::reserved_last; ++r) cmos_write(r, 0x00);
    update_equipment([](uint8_t eq, uint8_t) { return cmos::finished_equipment(eq); }, 0);
    cmos_write(cmos::reserved_11, 0x00);
    cmos_write(cmos::reserved_13, 0x00);

    // The checksum covers what the chip holds now.
    uint8_t config[cmos::checksum_count];
    for (int i = 0; i < cmos::checksum_count; ++i) config[i] = cmos_read(uint8_t(cmos::checksum_first + i));
    uint16_t sum = cmos::config_checksum(config);
    cmos_write(cmos::checksum_high, uint8_t(sum >> 8));
    cmos_write(cmos::checksum_low, uint8_t(sum));

    cmos_write(cmos::status_b, cmos::status_b_start);

    platform::far_jump(0xF000, 0xE05B);  // power-on entry: the self test starts afresh
}

}  // namespace setup
