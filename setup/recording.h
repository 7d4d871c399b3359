// Reading the form back into the clock and the CMOS configuration.
#pragma once

namespace setup {

// The date cells of row 0 into the clock (BIOS 1Ah function 05h).
void set_clock_date();
// The time cells of row 2 into the clock (BIOS 1Ah function 03h).
void set_clock_time();
// Items 3 to 8 into CMOS with a new checksum, then the restart.
[[noreturn]] void record_setup();

}  // namespace setup
