// Conditional and Unconditional Format, on both machine roads.
#pragma once
#include <cstdint>

#include "diskprep/disk_state.h"

namespace diskprep {

// Heads formatted in the first pass of the unconditional format on model
// FCh; the heads above go in a second pass.
inline constexpr uint8_t first_pass_heads = 8;

// The roads after the common start, for the drive chosen there.
void conditional_format_by_track(uint8_t drive);
void conditional_format_whole_drive(uint8_t drive, uint16_t start_word, uint8_t highest_head);
void unconditional_format_by_track(uint8_t drive);
void unconditional_format_whole_drive(uint8_t drive);

}  // namespace diskprep
