/*
 * Runs the dialogue in which the operator types bad tracks, checks the list and has the tracks
 * marked bad. enter_bad_track_list steps through the Dialogue states; the readers supply one
 * cylinder and one head at a time, and the entries gather in disk_state as parallel arrays counted
 * by bad_entry_count. Only a list the operator confirms reaches format_table_tracks_bad.
 * cylinder_count and head_count must be set beforehand, because the prompts and range checks
 * depend on them.
 */
#include "diskprep/bad_track_list.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "diskprep/disk_ops.h"
#include "diskprep/disk_state.h"
#include "diskprep/error_screens.h"
#include "diskprep/interleave.h"
#include "platform/bios.h"

namespace diskprep {

namespace {

constexpr uint8_t first_list_row = 3;
constexpr uint8_t last_list_row = 24;
constexpr uint8_t entries_per_row = 3;
constexpr uint8_t entry_column_step = 26;

bool yes(conlib::Flag answer) { return answer == conlib::Flag::clear; }

// The line buffer follows the DOS layout: byte 1 is the number of characters typed and the text
// starts at byte 2.
uint8_t typed_count() { return conlib::input_buffer[1]; }

void invalid_input() { conlib::print_string("\r\nINVALID INPUT."); }

void empty_table() { disk_state.bad_entry_count = 0; }

// One BIOS keystroke, discarded. Interrupt 16h function 00h is the
// machine's keyboard device behind platform::int16; a host hands it the
// next key the same way it hands keys to DOS input.
void wait_any_bios_key() {
    platform::Regs r;
    r.ah = 0x00;
    platform::int16(r);
}

void start_listing_page() {
    conlib::clear_screen();
    conlib::print_string("Bad track list:\r\n");
}

// Rows 3 to 24, three entries a row; a full page with entries left waits
// for a key behind the More line.
void show_listing() {
    // A page holds 22 rows of 3, so 66 entries, at columns 0, 26 and 52.
    start_listing_page();
    uint8_t row = first_list_row;
    uint8_t column = 0;
    for (uint16_t i = 0; i < disk_state.bad_entry_count; ++i) {
        conlib::set_cursor(row, uint8_t(column * entry_column_step));
        print_table_entry(i);
        // Returning before the page-full test keeps a list of exactly 66 entries from showing the
        // More line with nothing behind it.
        if (i + 1 == disk_state.bad_entry_count) return;
        if (++column < entries_per_row) continue;
        column = 0;
        if (++row <= last_list_row) continue;
        conlib::flush_keyboard();
        conlib::print_string("\n\r----More----   Press any key to continue.");
        wait_any_bios_key();
        start_listing_page();
        row = first_list_row;
    }
}

enum class Dialogue { opening, entry, budget, more, full, listing };

}  // namespace

void prompt_cylinder() {
    conlib::flush_keyboard();
    conlib::print_string("\n\rInput cylinder number (1-");
    conlib::print_decimal(uint16_t(disk_state.cylinder_count - 1));
    conlib::print_string("), or press Enter to terminate: ");
}

// Repeats until the line is empty or holds a valid number. Digits are folded here one by one so
// that any other character rejects the whole line: 12a is refused, not read as 12. With 306
// cylinders, 1 to 305 are accepted; cylinder 0 cannot be listed.
Entry read_cylinder_entry() {
    for (;;) {
        conlib::read_line(4);
        uint8_t count = typed_count();
        if (count == 0) return {true, 0};
        bool digits = true;
        uint16_t value = 0;
        for (uint8_t i = 0; i < count; ++i) {
            uint8_t ch = conlib::input_buffer[2 + i];
            if (ch < '0' || ch > '9') {
                digits = false;
                break;
            }
            value = uint16_t(value * 10 + (ch - '0'));
        }
        if (digits && value >= 1 && value <= disk_state.cylinder_count - 1) return {false, value};
        invalid_input();
        prompt_cylinder();
    }
}

void prompt_head() {
    conlib::print_string("\n\rInput head number (0-");
    conlib::print_decimal(uint16_t(disk_state.head_count - 1));
    conlib::print_string("): ");
}

Entry read_head_entry() {
    for (;;) {
        uint8_t head = uint8_t(conlib::read_number());
        // The character count tells Enter alone from a typed 0, which is a valid head.
        if (typed_count() == 0) return {true, 0};
        if (head <= uint8_t(disk_state.head_count - 1)) return {false, head};
        invalid_input();
        prompt_head();
    }
}

// Needs at least one entry, as newest is the count less one. Dropping only lowers the count, and
// the next entry overwrites the slot. Run after each addition, it keeps the table free of repeats.
void drop_duplicate_entry() {
    uint16_t newest = uint16_t(disk_state.bad_entry_count - 1);
    for (uint16_t i = 0; i < newest; ++i) {
        if (disk_state.bad_cylinders[i] == disk_state.bad_cylinders[newest] &&
            disk_state.bad_head_words[i] == disk_state.bad_head_words[newest]) {
            disk_state.bad_entry_count = newest;
            return;
        }
    }
}

void print_table_entry(uint16_t index) {
    conlib::print_string("[cyl ");
    conlib::print_decimal(disk_state.bad_cylinders[index]);
    conlib::print_string(" head ");
    conlib::print_decimal(uint16_t(disk_state.bad_head_words[index] >> 8));
    conlib::print_string("]");
}

void format_table_tracks_bad() {
    // The flags must be set before the first mark_track_bad, and both ways out clear them so that
    // they do not carry over into a later format.
    set_bad_flags();
    // Goes from the newest entry to the oldest; i stays one above the index, so the unsigned
    // counter can end at 0.
    for (uint16_t i = disk_state.bad_entry_count; i > 0; --i) {
        TrackPosition t{with_first_sector(cylinder_to_bios(disk_state.bad_cylinders[i - 1])),
                        disk_state.bad_head_words[i - 1]};
        if (mark_track_bad(t) == conlib::Flag::set) {
            show_format_error(t);
            clear_bad_flags();
            return;
        }
    }
    clear_bad_flags();
    conlib::clear_screen();
    conlib::print_string("The track(s) have been formatted bad.\r\n\r\nPress ENTER to continue.");
    conlib::wait_for_enter();
}

void enter_bad_track_list(uint8_t drive) {
    Dialogue state = Dialogue::opening;
    for (;;) {
        switch (state) {
        case Dialogue::opening:
            conlib::clear_screen();
            empty_table();
            conlib::flush_keyboard();
            conlib::print_string("Do you want to enter a bad track list (Y/N)? ");
            if (!yes(conlib::ask_yes_no())) return;
            disk_state.entry_budget = entry_turns;
            state = Dialogue::entry;
            break;

        case Dialogue::entry: {
            prompt_cylinder();
            Entry cylinder = read_cylinder_entry();
            if (cylinder.end) {
                state = Dialogue::more;
                break;
            }
            // Stored in the free slot without raising the count, so ending at the head prompt
            // leaves no half entry behind.
            disk_state.bad_cylinders[disk_state.bad_entry_count] = cylinder.value;
            prompt_head();
            Entry head = read_head_entry();
            if (head.end) {
                // The cylinder just typed is not kept.
                state = Dialogue::more;
                break;
            }
            disk_state.bad_head_words[disk_state.bad_entry_count] = head_word(uint8_t(head.value), drive);
            ++disk_state.bad_entry_count;
            drop_duplicate_entry();
            state = Dialogue::budget;
            break;
        }

        case Dialogue::budget:
            // Each recorded track costs one of the 1023 turns, even a dropped duplicate, and so
            // does each Y to the question about more tracks. The entry count therefore stays
            // within 1023, inside the 1024 slots.
            --disk_state.entry_budget;
            state = disk_state.entry_budget == 0 ? Dialogue::full : Dialogue::entry;
            break;

        case Dialogue::more:
            conlib::clear_screen();
            conlib::flush_keyboard();
            conlib::print_string("Do you want to enter more bad tracks (Y/N)? \n\r");
            state = yes(conlib::ask_yes_no()) ? Dialogue::budget : Dialogue::listing;
            break;

        case Dialogue::full:
            conlib::clear_screen();
            conlib::print_string(
                "Bad track table full.\r\nTo continue recording,  enter Y.\r\n"
                "To terminate recording, enter N.\r\n");
            if (!yes(conlib::ask_yes_no())) return;
            state = Dialogue::listing;
            break;

        case Dialogue::listing:
            if (disk_state.bad_entry_count == 0) return;
            show_listing();
            conlib::set_cursor(24, 16);
            conlib::flush_keyboard();
            conlib::print_string("Is the bad track table correct (Y/N)? ");
            if (!yes(conlib::ask_yes_no())) {
                // Rejecting the list starts over: the opening state empties the table and, on Y,
                // restores the full budget.
                state = Dialogue::opening;
                break;
            }
            format_table_tracks_bad();
            return;
        }
    }
}

}  // namespace diskprep
