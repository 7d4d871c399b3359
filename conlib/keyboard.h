// Keyboard input and the one-character prompts, over DOS console input.
#pragma once
#include <cstdint>

#include "conlib/flag.h"

namespace conlib {

// DOS 0Ah layout: capacity, count typed, characters, CR.
inline constexpr int input_buffer_size = 33;
extern uint8_t input_buffer[input_buffer_size];

uint8_t read_key();
void wait_for_enter();
void flush_keyboard();
void read_line(uint8_t max_chars);
// Up to two characters; Enter alone gives FFFFh (count 0 in input_buffer).
uint16_t read_number();
// read_number's conversion of `count` typed characters; FFFFh for none.
uint16_t number_from_line(const uint8_t* chars, uint8_t count);
Flag ask_yes_no();      // clear for Y/y, set for N/n
uint8_t ask_c_or_d();   // the letter as typed
uint8_t ask_drive();    // 80h or 81h
void report_success();

}  // namespace conlib
