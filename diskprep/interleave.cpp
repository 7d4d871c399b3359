// The interleave number, the sector-ID table and Change Interleave.
#include "diskprep/interleave.h"

#include "conlib/keyboard.h"
#include "conlib/queries.h"
#include "conlib/screen.h"
#include "diskprep/disk_state.h"

namespace diskprep {

namespace {

constexpr uint8_t good_flag = 0x00;
constexpr uint8_t bad_flag = 0x80;
constexpr uint8_t most_sectors = 63;   // six bits of the packed word
constexpr uint8_t start_step = 2;

bool table_kept() { return disk_state.machine_model == conlib::model_xt; }

void set_flags(int pairs, uint8_t flag) {
    uint8_t* table = drive_id_table();
    for (int i = 0; i < pairs; ++i) table[2 * i] = flag;
}

}  // namespace

// A count of 0 would divide by zero and one above 63 would overrun `used`, so both leave the table
// untouched. The search for a free position ends because fewer than `sectors` positions are taken
// when it starts. With 4 sectors and step 2, sector 1 goes to 0 and 2 to 2; 3 finds 0 taken and
// moves to 1, and 4 lands on 3, so the track reads 1, 3, 2, 4.
void build_interleave_table(uint8_t* table, uint8_t sectors, uint8_t step) {
    if (sectors == 0 || sectors > most_sectors) return;
    bool used[most_sectors] = {};
    unsigned position = 0;
    for (uint8_t sector = 1; sector <= sectors; ++sector) {
        while (used[position]) position = (position + 1) % sectors;
        used[position] = true;
        table[2 * position] = good_flag;
        table[2 * position + 1] = sector;
        position = (position + step) % sectors;
    }
}

void init_interleave() {
    disk_state.interleave = 4;
    if (!table_kept()) {
        // Every count, 17 and 25 among them, gets interleave 2 over its
        // own sectors (none for 0).
        disk_state.interleave = start_step;
        build_interleave_table(disk_state.sector_id_table, disk_state.sectors_per_track, start_step);
    }
    select_drive_sectors(disk_state.sectors_per_track);  // drive C until an item chooses
}

// The own table is built with the interleave of this moment. change_interleave rebuilds C's table
// alone, so a drive with its own table takes up a new number at the next call here.
void select_drive_sectors(uint8_t sectors) {
    const bool own = sectors != 0 && sectors != disk_state.sectors_per_track;
    disk_state.drive_sectors = own ? sectors : disk_state.sectors_per_track;
    disk_state.drive_has_own_table = own && !table_kept();
    if (disk_state.drive_has_own_table)
        build_interleave_table(disk_state.own_id_table, sectors, disk_state.interleave);
}

uint8_t drive_sectors() { return disk_state.drive_sectors; }

// The pointer leads into disk_state, and a later select_drive_sectors can change which table is
// meant, so fetch it again after selecting.
uint8_t* drive_id_table() {
    return disk_state.drive_has_own_table ? disk_state.own_id_table : disk_state.sector_id_table;
}

void change_interleave() {
    const uint8_t sectors = disk_state.sectors_per_track;
    uint8_t v = 0;
    for (;;) {
        conlib::clear_screen();
        conlib::flush_keyboard();
        conlib::print_string("CHANGE INTERLEAVE\r\n\r\nEnter new interleave number (1 - ");
        conlib::print_decimal(uint16_t(sectors - 1));
        conlib::print_string("): ");
        v = uint8_t(conlib::read_number());
        const bool typed = conlib::input_buffer[1] != 0;
        // With 17 sectors this accepts 1 to 16. A count below 2 would let no number through, and
        // run_menu turns away 0 before coming here.
        if (typed && v != 0 && v < sectors) break;
    }
    disk_state.interleave = v;
    if (table_kept()) return;
    build_interleave_table(disk_state.sector_id_table, sectors, v);
}

void set_bad_flags() {
    if (table_kept()) return;
    // The flag is the even byte of a pair; the sector number beside it stays, so flags can be set
    // and cleared without rebuilding the order.
    set_flags(17, bad_flag);
}

void clear_bad_flags() {
    if (table_kept()) return;
    set_flags(drive_sectors(), good_flag);
}

}  // namespace diskprep
