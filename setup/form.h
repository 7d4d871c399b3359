// The setup form: drawing it, the field loop, the instruction area and
// the confirmation.
#pragma once
#include <cstdint>

namespace setup {

// The program's own logic; ends only by the restart or by Ctrl-C.
[[noreturn]] void run_setup();

// 47 when the system ROM byte at F800:004Ah is "2" or more, else 15.
void find_max_disk_type();
inline uint8_t max_disk_type_of_rom_byte(uint8_t rom_byte) { return rom_byte >= 0x32 ? 47 : 15; }

// Makes item k's number (1-8) the blinking marker, its neighbours normal.
void mark_item(int item);
inline constexpr uint8_t marker_attr = 0x8F;

// Blanks rows 20-24.
void clear_instructions();
// The instruction lines of a field, after clear_instructions.
void show_instructions(int16_t field);
// The error message of current_field, then one key.
void show_field_error();
// Returns only when the operator answers N; Y records and restarts.
void ask_confirmation();

}  // namespace setup
