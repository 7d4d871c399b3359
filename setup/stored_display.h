// Fills the value cells of the form from the clock and the CMOS registers.
#pragma once

namespace setup {

// Writes the clock control start values, then shows every stored item.
void show_stored_setup();
// Rewrites the time cells from the clock.
void show_clock_time();

}  // namespace setup
