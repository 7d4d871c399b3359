// The CMOS registers through ports 70h (select) and 71h (data), the one
// way the programs reach them.
#pragma once
#include <stdint.h>

namespace conlib {

uint8_t cmos_read(uint8_t reg);
void cmos_write(uint8_t reg, uint8_t value);

}  // namespace conlib
