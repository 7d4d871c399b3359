// BIOS services of the AT that the programs call.
#pragma once
#include <cstdint>
#include <span>

#include "platform/regs.h"

namespace platform {

// INT 10h video: functions 00h, 02h, 03h, 06h, 08h, 09h, 0Ah, 0Fh.
void int10(Regs& r);

// INT 11h equipment list (AX) and INT 12h base memory in KB (AX). The
// virtual AT answers neither: the programs do not call them.
void int11(Regs& r);
void int12(Regs& r);

// INT 13h fixed disk. `es_bx` is the caller's buffer behind ES:BX: the
// sectors read (02h), the 512-byte ID table (05h, 06h), the sector buffer
// data (07h, 0Fh). A call that would run past the buffer fails with
// status 09h (DMA boundary) and touches nothing.
void int13(Regs& r, std::span<uint8_t> es_bx = {});

// INT 16h keyboard: function 00h (wait for a key; AL ASCII, AH scan code).
void int16(Regs& r);

// INT 17h printer: functions 00h, 01h, 02h; DX = printer number.
void int17(Regs& r);

// INT 1Ah time of day: functions 02h to 05h, BCD.
void int1a(Regs& r);

// A far read of one byte: F000:FFFEh model byte, F800:004Ah ROM byte.
uint8_t read_far_byte(uint16_t segment, uint16_t offset);

// A far jump; F000:E05Bh is the power-on entry and ends the run.
[[noreturn]] void far_jump(uint16_t segment, uint16_t offset);

// A counted busy-wait loop of `iterations` turns.
void busy_wait(uint32_t iterations);

}  // namespace platform
