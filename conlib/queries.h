// Machine and fixed-disk queries.
#pragma once
#include <cstdint>

#include "conlib/flag.h"

namespace conlib {

inline constexpr uint8_t model_at = 0xFC;
inline constexpr uint8_t model_xt = 0xFE;

uint8_t get_machine_model();

struct DriveGeometry {
    uint16_t packed;       // cylinder count (10 bits) and sectors per track
    uint8_t highest_head;
    uint8_t drive;         // the caller's drive number
    Flag flag;             // always clear
};
DriveGeometry get_drive_geometry(uint8_t drive);
// Adds 1 to the 10-bit cylinder field of a packed word, sector bits kept;
// 1023 stays 1023.
uint16_t count_from_highest(uint16_t packed);

Flag drive_installed(uint8_t drive);  // clear when installed

struct StepResult {
    uint16_t packed;
    Flag flag;  // set when the cylinder was already 0
};
StepResult previous_cylinder(uint16_t packed);

}  // namespace conlib
