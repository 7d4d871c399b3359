// Start-up and the field loop.
#include "setup/form.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "platform/dos.h"
#include "setup/date_time_items.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"
#include "setup/hardware_items.h"
#include "setup/navigation.h"
#include "setup/recording.h"
#include "setup/setup_state.h"
#include "setup/stored_display.h"

namespace setup {

namespace {

// The colons of the first two lines stand at columns 13 and 16, which the digit editor skips by
// number and the checks read around. Moving text here means changing those columns too.
constexpr const char* form_lines[8] = {
    "  1 Date =   :  :    \n\n",
    "  2 Time =   :  :  \n\n",
    "  3 FDD: A =             B =   \n\n",
    "  4 HDD: C = Type        D = Type      \n\n",
    "  5 Video Card:                          \n\n",
    "  6 Main Memory:                     KB\n\n",
    "  7 Extended Memory:                 KB\n\n",
    "  8 80287 Coprocessor:\t             \n",
};

// Handlers return nothing; enter_field learns how the field was left from the shared field_result.
void run_handler(int16_t field, uint8_t row, uint8_t col) {
    switch (field) {
    case field_date: edit_date(row, col); break;
    case field_time: edit_time(row, col); break;
    case field_diskette_a:
    case field_diskette_b: cycle_diskette_type(row, col); break;
    case field_disk_c:
    case field_disk_d: edit_disk_type(row, col); break;
    case field_video: cycle_video_card(row, col); break;
    case field_main_memory: cycle_main_memory(row, col); break;
    case field_ext_memory: edit_ext_memory(row, col); break;
    case field_coprocessor: cycle_coprocessor(row, col); break;
    default: break;
    }
}

// The check of a field that has one; the others pass as they are.
void run_check(int16_t field) {
    switch (field) {
    case field_date: check_date(); break;
    case field_time: check_time(); break;
    case field_disk_c: check_disk_type_c(); break;
    case field_disk_d: check_disk_type_d(); break;
    default: break;
    }
}

// One entry of field f; gives back the field entered next.
int16_t enter_field(int16_t f) {
    const FieldPlace& place = field_places[f];
    mark_item(place.item);
    current_field = f;
    if (f == field_time) show_clock_time();
    clear_instructions();
    show_instructions(f);
    conlib::set_cursor(place.row, place.col);
    run_handler(f, place.row, place.col);
    run_check(f);
    // Has to come before the clock is set, so that a rejected date or time is never written to it.
    // The check overwrites field_result, so Esc on an invalid field also leads back to it and not
    // to the confirmation.
    if (field_result == result_invalid) return f;
    // The clock is set however the field was left, before any confirmation.
    if (f == field_date) set_clock_date();
    if (f == field_time) set_clock_time();
    // ask_confirmation comes back only on the answer N, and the operator then resumes in the field
    // that was left.
    if (field_result == result_esc) {
        ask_confirmation();
        return f;
    }
    return next_field(f, field_result);
}

}  // namespace

// The order matters: the form lines carry no screen position, so the screen is cleared first, and
// the stored values go on top of the printed form. Keys typed before the flush are dropped, so
// they can't act on the first field.
void run_setup() {
    conlib::set_text_mode();
    conlib::clear_screen();
    find_max_disk_type();
    // Each line but the last ends in two newlines, which puts the items on every other row.
    for (const char* line : form_lines) platform::std_printf("%s", line);
    show_stored_setup();
    conlib::flush_keyboard();
    print_at(18, 0, "Instructions:                    ");
    int16_t field = field_date;
    for (;;) field = enter_field(field);
}

}  // namespace setup
