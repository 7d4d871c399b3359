// The main menu of diskprep.
#pragma once
#include <cstdint>

namespace diskprep {

// Runs the menu until Exit; gives back the return code for DOS 4Ch.
void run_menu(uint8_t return_code);

void report_drive_not_installed(uint8_t drive);

}  // namespace diskprep
