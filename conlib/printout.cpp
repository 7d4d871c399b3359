// The printed copy of rows 0-9 of the screen on printer 0.
#include "conlib/printout.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "platform/bios.h"

namespace conlib {

namespace {

constexpr uint8_t not_ready_bits = 0x29;  // time-out, I/O error, out of paper
constexpr uint8_t report_rows = 10;
constexpr uint8_t report_cols = 80;

constexpr const char* question = "Do you want a printout (Y/N)? ";
constexpr const char* not_attached =
    "Printer is not attached or not on line.\r\nTo retry,  enter Y.\r\nTo cancel, enter N.\r\n";
#ifdef CONLIB_SETUP
constexpr const char* complete = "Printout is complete.  Press Return.\r\n";
#else
constexpr const char* complete = "Printout is complete.  Press Enter.\r\n";
#endif

uint8_t printer_call(uint8_t function) {
    platform::Regs r;
    r.ah = function;
    r.set_dx(0);
    platform::int17(r);
    return r.ah;
}

bool taken(uint8_t status) { return (status & not_ready_bits) == 0; }

bool send(uint8_t ch) { return taken(printer_put_char(ch)); }

// Sends the copy; false as soon as the printer refuses a byte, so that a
// printer failing half-way is never reported as done.
// `answer` receives the cursor as it stood before the copy.
bool send_copy(CursorInfo& answer) {
    if (!send('\r') || !send('\n')) return false;
    answer = get_cursor();
    for (uint8_t row = 0; row < report_rows; ++row) {
        for (uint8_t col = 0; col < report_cols; ++col) {
            set_cursor(row, col);
            if (!send(read_screen_char().ch)) return false;
        }
        if (!send('\r') || !send('\n')) return false;
    }
    return true;
}

}  // namespace

uint8_t printer_put_char(uint8_t ch) {
    platform::Regs r;
    r.ah = 0x00;
    r.al = ch;
    r.set_dx(0);
    platform::int17(r);
    return r.ah;
}

void offer_printout() {
    set_cursor(16, 0);
    print_string_attr(question, normal_attr);
    if (ask_yes_no() == Flag::set) return;
    CursorInfo answer{};  // column 0 of the row of the last answer
    for (;;) {
        if (taken(printer_call(0x02))) {
            if (send_copy(answer)) break;
        }
        // Not ready before the copy or stopped during it: Y starts afresh.
        set_cursor(17, 0);
        print_string_attr(not_attached, normal_attr);
        if (ask_yes_no() == Flag::set) return;
        printer_call(0x01);
    }
    set_cursor(uint8_t(answer.row + 1), answer.col);
    print_string_attr(complete, normal_attr);
    wait_for_enter();
}

}  // namespace conlib
