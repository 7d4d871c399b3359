// DOS services (INT 21h) and the program's standard output.
#pragma once
#include <cstdint>

#include "platform/regs.h"

namespace platform {

// INT 21h: 02h display output (DL), 08h read key without echo (AL),
// 0Ah buffered input (`ds_dx` is the 0Ah buffer), 0Bh input status
// (AL FFh when a key waits, else 00h), 0Ch flush then call AL's function,
// 4Ch end with return code AL (does not return).
void int21(Regs& r, uint8_t* ds_dx = nullptr);

// A word of the program segment prefix (02h: the segment past the memory
// the program was given). The virtual AT has none and gives 0.
uint16_t psp_word(uint16_t offset);

// The AL value DOS hands over at program start.
uint8_t dos_start_al();

// Formatted printing to standard output, "%d" and the like; every
// character goes through DOS function 02h, and "\n" goes out as CR LF, as
// in text mode. Returns the length of the formatted text.
int std_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
