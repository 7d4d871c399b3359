// The main menu: draws the choices, runs the chosen item, ends on Exit.
#include "diskprep/menu.h"

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "diskprep/disk_state.h"
#include "platform/dos.h"

namespace diskprep {

namespace {

constexpr uint8_t drive_c = 0x80;

void end_through_dos(uint8_t return_code) {
    platform::Regs r;
    r.ah = 0x4C;
    r.al = return_code;
    platform::int21(r);
}

void report_if_missing(ItemResult result) {
    if (result.outcome == Outcome::drive_not_installed) report_drive_not_installed(result.drive);
}

}  // namespace

void report_drive_not_installed(uint8_t drive) {
    conlib::clear_screen();
    conlib::flush_keyboard();
    conlib::print_string((drive & 1) == 0 ? "Drive C is not installed.\r\nPress ENTER to continue.\r\n"
                                          : "Drive D is not installed.\r\nPress ENTER to continue.\r\n");
    conlib::wait_for_enter();
}

void run_menu(uint8_t return_code) {
    for (;;) {
        conlib::clear_screen();
        conlib::print_string(
            "FIXED DISK FORMAT MENU\r\n\r\n1 ----- Change Interleave\r\n2 ----- Surface Analysis\r\n"
            "3 ----- Conditional Format\r\n4 ----- Unconditional Format\r\n\n0 ----- Exit\r\n\n"
            "Enter your choice: ");
        const uint8_t choice = uint8_t(conlib::read_number());
        if (conlib::input_buffer[1] == 0) continue;  // Enter alone: draw again
        if (choice == 0) {
            end_through_dos(return_code);
            return;
        }
        if (choice > 4) continue;
        // The interleave and its table are drive C's, and a drive D is
        // measured against C's sectors per track; when C gave none at
        // start-up, no item can work, and C is reported missing.
        if (disk_state.sectors_per_track == 0) {
            report_drive_not_installed(drive_c);
            continue;
        }
        switch (choice) {
        case 1: change_interleave(); break;
        case 2: report_if_missing(surface_analysis()); break;
        case 3: report_if_missing(conditional_format()); break;
        case 4: report_if_missing(unconditional_format()); break;
        }
    }
}

}  // namespace diskprep
