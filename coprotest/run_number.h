// The run number of the command tail: passes and the stop option.
#pragma once
#include <cstdint>
#include <string_view>

namespace coprotest {

inline constexpr uint16_t passes_mask = 0x3FFF;
inline constexpr uint16_t stop_bit = 0x4000;

// Every decimal digit of the tail, in order, as one number modulo 65536;
// other characters are skipped; the tail ends at CR or NUL.
uint16_t read_run_number(std::string_view tail);

}  // namespace coprotest
