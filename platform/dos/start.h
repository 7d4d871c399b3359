// The program's start in its segment at 100h, and its end.
#pragma once
#include <cstdint>

namespace platform::dos {

// AL as DOS handed it over at entry (FFh when the first FCB's drive is
// not valid).
extern uint8_t start_al;

// Ends the program through DOS function 4Ch with return code `code`.
[[noreturn]] void exit_program(uint8_t code);

}  // namespace platform::dos
