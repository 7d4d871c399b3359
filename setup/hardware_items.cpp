/*
 * Runs the key loops in which the user changes the diskette, fixed-disk, video, memory and
 * coprocessor fields. The Spacebar fields share cycle_texts; disk types and extended memory have
 * editors of their own. An editor ends with its outcome in field_result, and a disk check that
 * runs after it may replace that with result_invalid. The chosen values live in the screen cells,
 * which record_setup reads back later, so the texts shown here are also the data. Extended memory
 * has a working number besides, ext_memory_kb, for stepping and for restoring the field.
 */
#include "setup/hardware_items.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "platform/dos.h"
#include "setup/form.h"
#include "setup/form_layout.h"
#include "setup/form_output.h"
#include "setup/navigation.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

// Index 0 leaves the field as it was shown; the first Space shows the
// first text, whatever the field held, and the list wraps.
template <int N>
void cycle_texts(uint8_t row, uint8_t col, const char* const (&texts)[N], bool blank_first) {
    int index = 0;
    for (;;) {
        conlib::set_cursor(row, col);
        if (index >= 1) {
            // "2D" is one cell shorter than the other texts, so without the blanks a field showing
            // "***" would become "2D*".
            if (index == 1 && blank_first) {
                platform::std_printf("%s", "   ");
                conlib::set_cursor(row, col);
            }
            platform::std_printf("%s", texts[index - 1]);
        }
        uint8_t key = conlib::read_key();
        if (ends_field(key)) return;
        if (key == ' ') ++index;
        // The wrap goes to 1, not 0: with three texts the index runs 1, 2, 3, 1. A key that is
        // neither Space nor an end key just draws the same text again.
        if (index > N) index = 1;
    }
}

// record_setup tells these apart by their second character, 'D', 'H' or '*', so a new text needs a
// second character of its own.
constexpr const char* diskette_texts[] = {"2D", "2HD", "***"};
// All are 25 characters long, so each covers the one before. record_setup goes by the first
// character and, for 'C', by the cell at column 35, which is 16 + 19 and holds the '4' or '8'.
constexpr const char* video_texts[] = {
    "Color/Graphic Card 40 COL",
    "Color/Graphic Card 80 COL",
    "Monochrome Card    80 COL",
    "Reserved / EGA Card      ",
};
// Recorded by the first digit alone: '2', '5' or '6'.
constexpr const char* main_memory_texts[] = {"256", "512", "640"};
// The blanks after "Installed" cover the rest of "Not Installed". Recording tests the first cell
// for 'N'.
constexpr const char* coprocessor_texts[] = {"Installed    ", "Not Installed "};

}  // namespace

void cycle_diskette_type(uint8_t row, uint8_t col) { cycle_texts(row, col, diskette_texts, true); }
void cycle_video_card(uint8_t row, uint8_t col) { cycle_texts(row, col, video_texts, false); }
void cycle_main_memory(uint8_t row, uint8_t col) { cycle_texts(row, col, main_memory_texts, false); }
void cycle_coprocessor(uint8_t row, uint8_t col) { cycle_texts(row, col, coprocessor_texts, false); }

// s is the field's first column and col the cell for the next digit, so col - s tells how many
// digits are in. Typing 1 and 5 puts '1' at s, blanks the two cells after it, then puts '5' at s +
// 1 and leaves col at s + 2. Nothing is checked here; that is left to check_disk_type.
void edit_disk_type(uint8_t row, uint8_t s) {
    uint8_t col = s;
    for (;;) {
        conlib::set_cursor(row, col);
        uint8_t key = conlib::read_key();
        if (ends_field(key)) return;
        if (key == '*') {
            col = s;
            print_at(row, s, "***");
        } else if (key == 0x08) {
            // Backspace with nothing typed yet wipes the whole old value. After one digit it
            // empties the field; after two, "15" becomes "1" with the cursor at s + 1.
            if (col == s) {
                print_at(row, s, "   ");
            } else if (col == s + 1) {
                col = s;
                print_at(row, s, "  ");
            } else {
                print_at(row, uint8_t(s + 2), " ");
                col = uint8_t(s + 1);
                print_at(row, uint8_t(s + 1), " ");
            }
        } else if (is_digit(key)) {
            conlib::put_char_attr(key, conlib::normal_attr);
            if (col == s) {
                col = uint8_t(s + 1);
                // The first digit starts a new value, so what is left of an old "***" or "47" has
                // to go.
                print_at(row, uint8_t(s + 1), "  ");
            } else if (col == s + 1) {
                col = uint8_t(s + 2);
                print_at(row, uint8_t(s + 2), " ");
            }
        }
    }
}

// The second character decides the form: '*' is no drive, a digit makes a two-digit type, anything
// else a one-digit type. With max_type 15, "15" passes and "16" fails; "9 " passes, and an empty
// field gives 32 - 48 = -16 and fails. One-digit types are not compared with max_type, which is 15
// or 47.
bool disk_type_valid(uint8_t first, uint8_t second, uint8_t max_type) {
    if (second == '*') return true;
    if (is_digit(second)) {
        int type = 10 * (first - 0x30) + (second - 0x30);
        return type >= 1 && type <= max_type;
    }
    int type = first - 0x30;
    return type >= 1 && type <= 9;
}

namespace {

// A valid type leaves field_result as the editor set it. current_field stays at disk C even after
// the check of D, so code that needs D's number must take it before the call.
void check_disk_type(uint8_t s) {
    current_field = field_disk_c;  // one message for both drives
    uint8_t second = read_cell(disk_row, uint8_t(s + 1));
    if (second == '*') return;
    uint8_t first = read_cell(disk_row, s);
    if (disk_type_valid(first, second, max_disk_type)) return;
    show_field_error();
    field_result = result_invalid;
}

// Seven blanks, as wide as the largest number with_digit lets through, go first so that 960 after
// 1024 leaves no old digit behind. print_at moves the cursor, hence the second set_cursor.
void show_ext_memory_number(uint32_t kb) {
    print_at(ext_memory_row, ext_memory_col, "       ");
    conlib::set_cursor(ext_memory_row, ext_memory_col);
    // Shown unsigned: a size above 32767 KB is not a negative number.
    platform::std_printf("%d", int(kb));
}

}  // namespace

void check_disk_type_c() { check_disk_type(disk_c_col); }
void check_disk_type_d() { check_disk_type(disk_d_col); }

// Computed beyond 16 bits: a stored size near 64K steps to the limit
// instead of wrapping to a small one.
uint16_t ext_memory_plus(uint16_t kb) {
    // Steps are not aligned to multiples of 64: 100 goes to 164.
    int next = kb + ext_memory_step;
    return next > ext_memory_limit ? ext_memory_limit : uint16_t(next);
}

uint16_t ext_memory_minus(uint16_t kb) {
    // Signed, so that 32 - 64 gives -32 and ends at 0 instead of wrapping to a huge size.
    int next = kb - ext_memory_step;
    return next < 0 ? 0 : uint16_t(next);
}

// 1024 passes; 1000 leaves 40 over and fails; 15424 is a multiple of 64 but above the limit. 0
// passes.
bool typed_ext_memory_valid(uint32_t kb) { return kb <= ext_memory_limit && kb % ext_memory_step == 0; }

// The first digit hands the keys over to enter_ext_memory_number. If that refuses the number, the
// loop goes on with ext_memory_kb unchanged, so "+" and "-" step from the last accepted size.
void edit_ext_memory(uint8_t row, uint8_t col) {
    for (;;) {
        uint8_t key = conlib::read_key();
        if (key == '+') {
            ext_memory_kb = ext_memory_plus(ext_memory_kb);
            show_ext_memory_number(ext_memory_kb);
        } else if (key == '-') {
            ext_memory_kb = ext_memory_minus(ext_memory_kb);
            show_ext_memory_number(ext_memory_kb);
        } else if (ends_field(key)) {
            return;
        } else if (is_digit(key)) {
            if (enter_ext_memory_number(key, row, col)) return;
        }
    }
}

// Only Enter and Esc end the typing; the arrow codes are passed over until then. Keys 1, 0, 2, 4
// build 1, 10, 102, 1024. Backspace drops the whole number, not its last digit. A refused number
// leaves field_result and ext_memory_kb untouched and shows the old size again.
bool enter_ext_memory_number(uint8_t first_digit, uint8_t, uint8_t) {
    uint32_t number = 0;
    uint8_t key = first_digit;
    while (key != 0x0D && key != 0x1B) {
        if (is_digit(key)) {
            number = with_digit(number, uint8_t(key - '0'));
            show_ext_memory_number(number);
        }
        key = conlib::read_key();
        if (key == 0x08) {
            number = 0;
            show_ext_memory_number(number);
        }
    }
    if (!typed_ext_memory_valid(number)) {
        show_field_error();
        clear_instructions();
        show_instructions(field_ext_memory);
        show_ext_memory_number(ext_memory_kb);
        return false;
    }
    ext_memory_kb = uint16_t(number);  // valid, so at most 15360
    show_ext_memory_number(ext_memory_kb);
    // These keys did not pass through ends_field, so the result is set here.
    field_result = key == 0x1B ? result_esc : result_enter;
    return true;
}

}  // namespace setup
