// The program-wide record of setup: which field is being edited, how the
// last field handler or check ended, the highest fixed-disk type that may
// be entered, and the working extended memory size.
#pragma once
#include <cstdint>

namespace setup {

// Field numbers, in reading order of the form.
enum : int16_t {
    field_date = 1,
    field_time = 2,
    field_diskette_a = 3,
    field_diskette_b = 4,
    field_disk_c = 5,
    field_disk_d = 6,
    field_video = 7,
    field_main_memory = 8,
    field_ext_memory = 9,
    field_coprocessor = 10,
};

// Values of field_result.
enum : int16_t {
    result_enter = 0,
    result_esc = 1,
    result_invalid = 5,
    result_up = 6,
    result_down = 7,
    result_left = 8,
    result_right = 9,
};

extern int16_t current_field;
extern int16_t field_result;
extern uint8_t max_disk_type;   // 15 or 47
extern uint16_t ext_memory_kb;  // what "+" and "-" step from

}  // namespace setup
