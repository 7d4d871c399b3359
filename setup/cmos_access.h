// CMOS registers through ports 70h (select) and 71h (data).
#pragma once
#include <cstdint>

namespace setup {

uint8_t cmos_read(uint8_t reg);
void cmos_write(uint8_t reg, uint8_t value);

// A 16-bit count kept in two registers; the high one is read first.
uint16_t cmos_read_word(uint8_t high_reg, uint8_t low_reg);
// The type of a fixed disk from its nibble of 12h; the drive's extended
// type register is read only for nibble Fh.
uint8_t read_disk_type(uint8_t nibble, uint8_t ext_reg);

}  // namespace setup
