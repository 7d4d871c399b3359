/*
 * Reads the clock and the CMOS registers and writes their values into the cells of the form.
 * show_stored_setup sets the clock's control registers before the first clock read, then goes
 * through the items from top to bottom. The form must be drawn already, since a stored code
 * without a text writes nothing. Extended memory is also kept as a number, in ext_memory_kb, for
 * the editor to work from.
 */
#include "setup/stored_display.h"

#include "conlib/screen.h"
#include "platform/bios.h"
#include "setup/cmos_access.h"
#include "setup/cmos_encoding.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

void show_bcd(uint8_t row, uint8_t col, uint8_t bcd) {
    put_cell(row, col, bcd_first_char(bcd));
    put_cell(row, uint8_t(col + 1), bcd_second_char(bcd));
}

// BIOS time-of-day read function `ah` (04h date, 02h time).
platform::Regs read_clock(uint8_t ah) {
    platform::Regs r;
    r.ah = ah;
    platform::int1a(r);
    return r;
}

// Century and year stand side by side and read as one number: CH 19h and CL 91h show 1991.
void show_clock_date() {
    platform::Regs r = read_clock(0x04);
    show_bcd(date_row, 14, r.dl);  // day
    show_bcd(date_row, 11, r.dh);  // month
    show_bcd(date_row, 17, r.ch);  // century
    show_bcd(date_row, 19, r.cl);  // year
}

// A code without a text leaves the field's blanks as the form drew them.
void show_diskette(uint8_t col, uint8_t code) {
    const char* text = diskette_text(code);
    if (text == nullptr) return;
    conlib::set_cursor(diskette_row, col);
    write_field_text(text);
}

// ext_reg is the number of the extended type register, not its content; read_disk_type takes it
// together with the nibble. The "***" for no drive is the same text edit_disk_type writes, and
// recording reads it back as type 0.
void show_disk_type(uint8_t col, uint8_t nibble, uint8_t ext_reg) {
    conlib::set_cursor(disk_row, col);
    if (nibble == 0) {
        write_field_text("***");
        return;
    }
    show_small_number(read_disk_type(nibble, ext_reg));
}

// The digits come out lowest first, 4, 2, 0, 1 for 1024, and are written in reverse from the left
// edge, where ext_memory_of_field starts reading. The loop runs at least once, so 0 shows as "0".
// Five places hold the largest 16-bit value, 65535.
void show_ext_memory(uint16_t kb) {
    char digits[5];
    int n = 0;
    do {
        digits[n++] = char('0' + kb % 10);
        kb = uint16_t(kb / 10);
    } while (kb != 0);
    for (int i = 0; i < n; ++i) put_cell(ext_memory_row, uint8_t(ext_memory_col + i), uint8_t(digits[n - 1 - i]));
}

}  // namespace

// Leaves the cursor on the last seconds digit, column 18.
void show_clock_time() {
    platform::Regs r = read_clock(0x02);
    show_bcd(time_row, 11, r.ch);  // hours
    show_bcd(time_row, 14, r.cl);  // minutes
    show_bcd(time_row, 17, r.dh);  // seconds
}

void show_stored_setup() {
    cmos_write(cmos::alarm_seconds, 0x00);
    cmos_write(cmos::alarm_minutes, 0x00);
    cmos_write(cmos::alarm_hours, 0x00);
    cmos_write(cmos::status_b, cmos::status_b_start);
    cmos_write(cmos::diagnostic, 0x00);
    cmos_write(cmos::status_a, cmos::status_a_start);

    show_clock_date();
    show_clock_time();

    uint8_t diskettes = cmos_read(cmos::diskettes);
    // Drive A is the high half and B the low half, as record_setup packs them with a * 16 + b: 21h
    // is code 2 for A and 1 for B.
    show_diskette(diskette_a_col, uint8_t(diskettes >> 4));
    show_diskette(diskette_b_col, uint8_t(diskettes & 0x0F));

    uint8_t disks = cmos_read(cmos::fixed_disks);
    show_disk_type(disk_c_col, cmos::disk_nibble(disks, 0), cmos::ext_type_c);
    show_disk_type(disk_d_col, cmos::disk_nibble(disks, 1), cmos::ext_type_d);

    uint8_t equipment = cmos_read(cmos::equipment);
    conlib::set_cursor(video_row, video_col);
    write_field_text(video_text(cmos::equipment_video(equipment)));

    // A size without a text leaves the field blank, and record_setup then keeps the stored size.
    if (const char* text = main_memory_text(cmos_read_word(cmos::base_high, cmos::base_low))) {
        conlib::set_cursor(main_memory_row, main_memory_col);
        write_field_text(text);
    }

    uint16_t ext = cmos_read_word(cmos::ext_high, cmos::ext_low);
    show_ext_memory(ext);
    // Without this, "+" and "-" would step from 0 and not from the size shown.
    ext_memory_kb = ext;

    equipment = cmos_read(cmos::equipment);
    conlib::set_cursor(coprocessor_row, coprocessor_col);
    // The first letter, 'I' or 'N', is what record_setup goes by if the field is not changed.
    write_field_text((equipment & cmos::equip_coprocessor) != 0 ? "Installed" : "Not Installed");
}

}  // namespace setup
