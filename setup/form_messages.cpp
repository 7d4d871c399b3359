// The instruction area (rows 20-24), the item marker and the confirmation.
#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "setup/form.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"
#include "setup/recording.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

// No newline at the end: the text stands on row 24, the bottom row of a 25-line screen, where a
// line feed would scroll the form up.
constexpr const char* last_instruction =
    "Use arrow keys to go to the next item, or press Esc to record your new setup";

// Needs an item from 1 to 8, because the number is written as a single character: item 3 puts '3'
// at row 4, column 2.
void put_item_number(int item, uint8_t attr) {
    conlib::set_cursor(uint8_t(2 * (item - 1)), 2);
    conlib::put_char_attr(uint8_t('0' + item), attr);
}

void instruction_line(uint8_t row, const char* text) {
    conlib::set_cursor(row, instructions_col);
    platform::std_printf("%s", text);
}

}  // namespace

// Until this has run, max_disk_type holds its start value 15. The prompt, the error text and
// check_disk_type all read it, so it belongs before the first edit of a disk field.
void find_max_disk_type() {
    max_disk_type = max_disk_type_of_rom_byte(platform::read_far_byte(0xF800, 0x004A));
}

// Not told which item was left, so it puts both neighbours back to normal, wrapping at the ends:
// item 1 resets 2 and 8. That is enough because the moves table goes at most one item up or down;
// a longer jump would leave the old number marked.
void mark_item(int item) {
    int below = item == 8 ? 1 : item + 1;
    int above = item == 1 ? 8 : item - 1;
    put_item_number(below, conlib::normal_attr);
    put_item_number(above, conlib::normal_attr);
    put_item_number(item, marker_attr);
}

// show_field_error and ask_confirmation call this first, so that no rest of a longer instruction
// stays beside their text.
void clear_instructions() { conlib::scroll_window(20, 0, 24, 79, 0); }

// Writes over what is there without clearing, so a caller that replaces another message clears the
// area first, as enter_ext_memory_number does. A number that is no field writes nothing, not even
// the last line.
void show_instructions(int16_t field) {
    switch (field) {
    case field_date:
        instruction_line(20, "Enter the current date if different from the date shown.\n");
        instruction_line(22, "Correct date format is Month:Date:Year\n");
        break;
    case field_time:
        instruction_line(20, "Enter the current time if different from time shown.\n");
        instruction_line(22, "Correct time format is Hour:Min:Sec.\n");
        break;
    case field_diskette_a:
    case field_diskette_b:
        instruction_line(20, "Change the drive type by pressing the Spacebar.\n");
        break;
    case field_disk_c:
    case field_disk_d:
        conlib::set_cursor(20, instructions_col);
        platform::std_printf("Change drive type by entering drive type number (1-%d),\n", max_disk_type);
        instruction_line(22, field == field_disk_c ? "or enter * if no fixed disk is installed."
                                                   : "or enter * if no fixed disk is instsalled.");
        break;
    case field_video:
        instruction_line(20, "Correct the video card type by pressing the Spacebar.\n");
        break;
    case field_main_memory:
        instruction_line(20, "Correct main memory amount by pressing the Spacebar.\n");
        break;
    case field_ext_memory:
        instruction_line(20, "Enter extended memory size or use '+' and '-' keys\n");
        instruction_line(22, "to increase or decrease current extended memory size.\n");
        break;
    case field_coprocessor:
        instruction_line(20, "Correct installation status of 80287 coprocessor\n");
        instruction_line(22, "by pressing the Spacebar.");
        break;
    default:
        return;
    }
    instruction_line(24, last_instruction);
}

// The message is chosen by current_field, not by a parameter, so that must be set before the call.
// field_result is left alone: marking the input as invalid is up to the caller, and so is bringing
// the instructions back. A field with no message here gets a cleared area and the wait for a key.
void show_field_error() {
    clear_instructions();
    conlib::set_cursor(20, instructions_col);
    switch (current_field) {
    case field_date:
        platform::std_printf("%s", "Invalid date:  Correct date format is Month:Date:Year.\n\n");
        platform::std_printf("%s", "                 Press any key.");
        break;
    case field_time:
        platform::std_printf("%s", "Invalid time:  Correct time format is Hour:Min:Sec.\n\n");
        platform::std_printf("%s", "                 Press any key.");
        break;
    case field_disk_c:
    case field_disk_d:
        platform::std_printf("Invalid drive type:  Valid drive types are 1 - %d, or '*' for none.\n\n", max_disk_type);
        platform::std_printf("%s", "                       Press any key.");
        break;
    case field_ext_memory:
        platform::std_printf("%s", "Invalid memory size option:  Valid input is in 64K increments\n\n");
        platform::std_printf("%s", "                               Press any key.");
        break;
    default:
        break;
    }
    // Holds the message on the screen; the value of the key is dropped.
    conlib::read_key();
}

// Returns on N only, which leaves the form as it stands; keys other than Y and N are passed over
// and the question is not printed again.
void ask_confirmation() {
    clear_instructions();
    conlib::set_cursor(20, instructions_col);
    platform::std_printf("%s", "Is all the information correct (Y/N)? \n");
    for (;;) {
        uint8_t key = conlib::read_key();
        // record_setup does not return: it ends in the jump to the power-on entry.
        if (key == 'y' || key == 'Y') record_setup();
        if (key == 'n' || key == 'N') return;
    }
}

}  // namespace setup
