// Surface Analysis: read every track and sort it into bad, unreadable, good.
#pragma once
#include <cstdint>

#include "diskprep/disk_state.h"

namespace diskprep {

enum class ScanEnd { completed, hard_read_error };

// Walks from the start word's cylinder and the highest head down to
// cylinder 0, head 0, reading sectors_per_read sectors of each track.
ScanEnd scan_surface(uint16_t start_word, uint8_t highest_head, uint8_t drive);
void record_failed_track(uint8_t status, TrackPosition t);
void show_analysis_counts();

// How many of `count` tracks the list of room track_list_room holds.
inline uint16_t listed(uint16_t count) {
    return count < track_list_room ? count : uint16_t(track_list_room);
}

}  // namespace diskprep
