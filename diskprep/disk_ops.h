// The layer between the disk operations and the BIOS fixed-disk services:
// how a track is named, stepping cylinders, the calls, the retries, the
// statuses that end an operation and the progress line.
#pragma once
#include <cstdint>

#include "conlib/flag.h"
#include "diskprep/disk_state.h"
#include "platform/disk_rules.h"
#include "platform/encodings.h"

namespace diskprep {

// Every read or format of a track names this sector.
inline constexpr uint8_t first_sector = 1;
using platform::disk::attempts_per_track;
// 05h on the AT controller always takes AL = 11h, so every format call
// looks alike (the unconditional passes need no other value).
inline constexpr uint8_t at_format_al = 0x11;

// --- track_position ---------------------------------------------------

inline uint16_t cylinder_to_bios(uint16_t cylinder) { return platform::disk::pack_cylinder(cylinder); }  // sector 0
inline uint16_t bios_to_cylinder(uint16_t packed) { return platform::disk::cylinder_of(packed); }  // sector dropped
uint16_t with_first_sector(uint16_t packed);   // sector field 1

inline uint16_t track_cylinder(TrackPosition t) { return bios_to_cylinder(t.cylinder_word); }
inline uint8_t track_head(TrackPosition t) { return uint8_t(t.head_word >> 8); }
inline uint8_t track_drive(TrackPosition t) { return uint8_t(t.head_word); }
inline uint16_t head_word(uint8_t head, uint8_t drive) { return uint16_t(head << 8 | drive); }
// Cylinder number, head and drive as the BIOS takes them, with sector 1.
TrackPosition make_track(uint16_t cylinder, uint8_t head, uint8_t drive);

struct CylinderStep {
    uint16_t packed;  // the next cylinder with sector 1
    bool end;         // the new cylinder equals cylinder_count
};
CylinderStep next_cylinder(uint16_t packed);

// --- statuses -----------------------------------------------------------

using platform::disk::is_read_hard_status;
using platform::disk::is_scan_hard_status;

// --- the BIOS calls -----------------------------------------------------

struct DiskResult {
    bool failed;     // carry
    uint8_t status;  // AH
};

// 02h into track_buffer, sectors from 1. More than track_buffer_sectors
// are read in several calls so the buffer is never overrun.
DiskResult read_track(TrackPosition t, uint8_t sectors);
// 05h with the selected drive's ID table; AL as given.
DiskResult format_track(TrackPosition t, uint8_t al);
// 06h with AL = interleave and the selected drive's ID table.
DiskResult format_track_flagged(TrackPosition t);
// 07h from cylinder 0 with AL = interleave and track_buffer.
DiskResult format_drive(uint8_t drive);
// 11h.
DiskResult recalibrate(uint8_t drive);

// --- operations ---------------------------------------------------------

// Up to 5 recalibrations; after the fifth failure the "Recalibration
// error" screen has been shown and the flag is set.
conlib::Flag recalibrate_drive(uint8_t drive);

// F6h into all of track_buffer, then 0Fh (status not examined).
void load_fill_pattern(uint8_t drive);

// Marks one track bad the way the machine's road does it, up to 5 attempts:
// 05h with AL = 11h on model FCh (the caller has set the table's flags),
// 06h with AL = interleave elsewhere. Flag set when all 5 failed.
conlib::Flag mark_track_bad(TrackPosition t);

struct MarkResult {
    conlib::Flag flag;    // set when a track could not be marked
    TrackPosition track;  // the failing track
};
// Marks the n (at least 1) tracks of the list bad, newest first; stops at
// the first track that fails 5 times, leaving the older ones as they are.
MarkResult format_listed_tracks_bad(const TrackPosition* list, uint16_t n);

// The cylinder at row 2 column 18 and the head at column 32.
void show_progress(TrackPosition t);

}  // namespace diskprep
