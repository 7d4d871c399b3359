// The operator's list of bad tracks, typed in after a format and marked bad.
#pragma once
#include <cstdint>

namespace diskprep {

// Entry turns each time the operator agrees to enter a list.
inline constexpr uint16_t entry_turns = 1023;

// The whole dialogue for the drive the format used, with its
// cylinder_count and head_count.
void enter_bad_track_list(uint8_t drive);

// Its steps.
void prompt_cylinder();
struct Entry {
    bool end;        // Enter alone
    uint16_t value;
};
Entry read_cylinder_entry();
void prompt_head();
Entry read_head_entry();
void drop_duplicate_entry();
void print_table_entry(uint16_t index);
void format_table_tracks_bad();

}  // namespace diskprep
