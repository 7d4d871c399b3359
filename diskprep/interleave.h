// The interleave number and the sector-ID table.
#pragma once

namespace diskprep {

void init_interleave();
// Flags of the first 17 pairs become 80h (not on model FEh).
void set_bad_flags();
// Flags of the first sectors_per_track pairs become 00h (not on model FEh).
void clear_bad_flags();

}  // namespace diskprep
