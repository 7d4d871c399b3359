// CMOS registers through ports 70h (select) and 71h (data).
#pragma once
#include <cstdint>

namespace setup {

uint8_t cmos_read(uint8_t reg);
void cmos_write(uint8_t reg, uint8_t value);

}  // namespace setup
