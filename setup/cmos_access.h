// CMOS reads of setup's own: counts kept in two registers and the
// fixed-disk types. The single registers go through conlib's CMOS access.
#pragma once
#include <cstdint>

#include "conlib/cmos.h"

namespace setup {

using conlib::cmos_read;
using conlib::cmos_write;

// A 16-bit count kept in two registers; the high one is read first.
uint16_t cmos_read_word(uint8_t high_reg, uint8_t low_reg);
// The type of a fixed disk from its nibble of 12h; the drive's extended
// type register is read only for nibble Fh.
uint8_t read_disk_type(uint8_t nibble, uint8_t ext_reg);

}  // namespace setup
