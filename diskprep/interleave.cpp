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

// Start lists, interleave 2.
constexpr uint8_t start_list_17[17] = {1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9};
constexpr uint8_t start_list_25[25] = {1,  14, 2,  15, 3,  16, 4,  17, 5,  18, 6,  19, 7,
                                       20, 8,  21, 9,  22, 10, 23, 11, 24, 12, 25, 13};

bool table_kept() { return disk_state.machine_model == conlib::model_xt; }

void set_flags(int pairs, uint8_t flag) {
    uint8_t* table = drive_id_table();
    for (int i = 0; i < pairs; ++i) table[2 * i] = flag;
}

void copy_start_list(const uint8_t* list, uint8_t sectors) {
    for (uint8_t i = 0; i < sectors; ++i) {
        disk_state.sector_id_table[2 * i] = good_flag;
        disk_state.sector_id_table[2 * i + 1] = list[i];
    }
}

void fill_start_table() {
    const uint8_t sectors = disk_state.sectors_per_track;
    if (sectors == 17) {
        copy_start_list(start_list_17, sectors);
    } else if (sectors == 25) {
        copy_start_list(start_list_25, sectors);
    } else {
        // The first pairs of the 25-sector list would name sectors a
        // shorter track does not have, and the lists hold at most 25: any
        // other count gets the interleave-2 table of its own sectors.
        build_interleave_table(disk_state.sector_id_table, sectors, start_step);
    }
}

}  // namespace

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
        disk_state.interleave = 2;
        fill_start_table();
    }
    select_drive_sectors(disk_state.sectors_per_track);  // drive C until an item chooses
}

void select_drive_sectors(uint8_t sectors) {
    const bool own = sectors != 0 && sectors != disk_state.sectors_per_track;
    disk_state.drive_sectors = own ? sectors : disk_state.sectors_per_track;
    disk_state.drive_has_own_table = own && !table_kept();
    if (disk_state.drive_has_own_table)
        build_interleave_table(disk_state.own_id_table, sectors, disk_state.interleave);
}

uint8_t drive_sectors() { return disk_state.drive_sectors; }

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
        if (typed && v != 0 && v < sectors) break;
    }
    disk_state.interleave = v;
    if (table_kept()) return;
    build_interleave_table(disk_state.sector_id_table, sectors, v);
}

void set_bad_flags() {
    if (table_kept()) return;
    set_flags(17, bad_flag);
}

void clear_bad_flags() {
    if (table_kept()) return;
    set_flags(drive_sectors(), good_flag);
}

}  // namespace diskprep
