// The program-wide record of diskprep, alive for the whole run.
#pragma once
#include <cstdint>

#include "platform/disk_rules.h"

namespace diskprep {

// One track as the BIOS takes it in CX and DX.
struct TrackPosition {
    uint16_t cylinder_word;  // packed cylinder, sector bits
    uint16_t head_word;      // head in the high byte, drive in the low byte
};

inline constexpr int track_list_room = 3000;
inline constexpr int bad_table_room = 1024;
inline constexpr int track_buffer_sectors = platform::disk::read_call_sectors;

struct DiskState {
    uint8_t machine_model = 0;
    uint8_t sectors_per_track = 0;
    uint8_t bad_flag_status = 0;
    uint8_t interleave = 0;
    uint8_t sector_id_table[512] = {};
    // The drive the current item works on: its sectors per track, and
    // whether its formats take own_id_table (a count other than C's) or
    // sector_id_table.
    uint8_t drive_sectors = 0;
    bool drive_has_own_table = false;
    uint8_t own_id_table[512] = {};
    uint8_t track_buffer[track_buffer_sectors * 512] = {};
    uint16_t cylinder_count = 0;
    uint8_t head_count = 0;
    uint8_t sectors_per_read = 0;
    uint8_t phase_head_limit = 0;
    uint8_t upper_heads_phase = 0;
    uint16_t flagged_count = 0;
    uint16_t unreadable_count = 0;
    uint16_t good_count = 0;
    TrackPosition flagged_tracks[track_list_room] = {};
    TrackPosition unreadable_tracks[track_list_room] = {};
    uint16_t bad_cylinders[bad_table_room] = {};
    uint16_t bad_head_words[bad_table_room] = {};
    uint16_t bad_entry_count = 0;
    uint16_t entry_budget = 0;
};

// The one instance; start-up resets it.
extern DiskState disk_state;

// How a menu item ends.
enum class Outcome { done, drive_not_installed };

struct ItemResult {
    Outcome outcome;
    uint8_t drive;
};

// Menu items.
void change_interleave();
ItemResult surface_analysis();
ItemResult conditional_format();
ItemResult unconditional_format();

}  // namespace diskprep
