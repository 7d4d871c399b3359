// I/O ports: CMOS 70h/71h, XT ports 61h/62h.
#pragma once
#include <cstdint>

namespace platform {

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The short I/O recovery delay between port accesses (a jump or two).
void io_delay();

}  // namespace platform
