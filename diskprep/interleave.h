// The interleave number and the sector-ID table.
#pragma once
#include <cstdint>

namespace diskprep {

void init_interleave();

// The drive an item works on, with the sectors per track its geometry
// gives. A drive of C's count (C itself, or a D like it) works with C's
// table as it stands; a D of another count gets a table of its own, built
// with the current interleave. A drive that reports 0 works with C's.
void select_drive_sectors(uint8_t sectors);
// The selected drive's sectors per track and the table its formats take.
uint8_t drive_sectors();
uint8_t* drive_id_table();

// Flags of the first 17 pairs of the selected drive's table become 80h
// (not on model FEh).
void set_bad_flags();
// Flags of the first sectors-per-track pairs of that table become 00h
// (not on model FEh).
void clear_bad_flags();

// Writes (00h, sector) pairs for `sectors` sectors at interleave `step`
// (1 to sectors - 1) into the first `sectors` pairs of `table` (512
// bytes); later pairs keep what they held. Sector 1 stands at position 0,
// and each next sector at the first free position from the previous one's
// position plus `step`, counted round the track, so every sector appears
// once. For 17 sectors that is position (k x step) mod 17 for sector k + 1.
void build_interleave_table(uint8_t* table, uint8_t sectors, uint8_t step);

}  // namespace diskprep
