// What a run does around the program. On a user's PC nothing
// (session_plain.cpp); in a test copy the keys come from a script and
// the screens go out to be compared (session_scripted.cpp).
#pragma once
#include <cstdint>

namespace platform::dos {

// Before the program's static constructors run.
void session_begin();

// The program ends with return code `code` through DOS function 4Ch.
void session_exit(uint8_t code);

// The program jumps to segment:offset (the power-on entry restarts).
void session_far_jump(uint16_t segment, uint16_t offset);

}  // namespace platform::dos
