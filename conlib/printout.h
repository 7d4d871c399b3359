// The printed copy of rows 0-9 of the screen on printer 0.
#pragma once
#include <cstdint>

namespace conlib {

void offer_printout();
// BIOS 17h function 00h for printer 0; gives back the status byte.
uint8_t printer_put_char(uint8_t ch);

}  // namespace conlib
