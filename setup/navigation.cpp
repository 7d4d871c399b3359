/*
 * Turns the key that ends a field into a result code, and that code into the number of the next
 * field. ends_field leaves the code in the shared field_result, where a check can replace it with
 * result_invalid before it is used for next_field.
 */
#include "setup/navigation.h"

#include "setup/setup_state.h"

namespace setup {

std::optional<int16_t> field_result_of_key(uint8_t key) {
    switch (key) {
    case 0x0D: return result_enter;
    case 0x1B: return result_esc;
    case 0x48: return result_up;
    case 0x50: return result_down;
    case 0x4B: return result_left;
    case 0x4D: return result_right;
    default: return std::nullopt;
    }
}

bool ends_field(uint8_t key) {
    // Tests whether there is a result, not its value: Enter gives 0 and still ends the field.
    // Other keys leave field_result as it was.
    if (auto result = field_result_of_key(key)) {
        field_result = *result;
        return true;
    }
    return false;
}

namespace {

struct Moves {
    int16_t up, down, left, right, enter;
};

// 0 is free for this because field numbers start at 1.
constexpr int16_t same = 0;

// Indexed by field 1-10; `same` re-enters the field.
constexpr Moves moves[11] = {
    {},
    {field_coprocessor, field_time, same, same, field_time},
    {field_date, field_diskette_a, same, same, field_diskette_a},
    {field_time, field_disk_c, same, field_diskette_b, field_diskette_b},
    {field_time, field_disk_d, field_diskette_a, same, field_disk_c},
    {field_diskette_a, field_video, same, field_disk_d, field_disk_d},
    {field_diskette_b, field_video, field_disk_c, same, field_video},
    {field_disk_c, field_main_memory, same, same, field_main_memory},
    {field_video, field_ext_memory, same, same, field_ext_memory},
    {field_main_memory, field_coprocessor, same, same, field_coprocessor},
    {field_ext_memory, field_date, same, same, field_date},
};

}  // namespace

// Right from field 5 gives 6; Left from field 3 is `same` and gives 3 again. A `from` outside
// 1-10, such as the start value 0 of current_field, gives the date field and keeps the table index
// in range.
int16_t next_field(int16_t from, int16_t result) {
    if (from < field_date || from > field_coprocessor) return field_date;
    const Moves& m = moves[from];
    int16_t to = same;
    switch (result) {
    case result_up: to = m.up; break;
    case result_down: to = m.down; break;
    case result_left: to = m.left; break;
    case result_right: to = m.right; break;
    case result_enter: to = m.enter; break;
    default: break;
    }
    return to == same ? from : to;
}

}  // namespace setup
