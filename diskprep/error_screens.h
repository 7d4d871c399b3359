// The screens that end a disk operation, each with its printout offer.
#pragma once

#include "diskprep/disk_state.h"

namespace diskprep {

// "FORMAT FIXED DISK" / "HARD ERROR" with the track's cylinder and head.
void show_hard_error(TrackPosition t);
// "FORMAT FIXED DISK" / "FORMAT ERROR" with the track's cylinder and head.
void show_format_error(TrackPosition t);
// The text on a cleared screen.
void show_message_screen(const char* text);

}  // namespace diskprep
