// COM1 by polling: no interrupts, so a port with nothing on it costs
// nothing but the probe.
#pragma once
#include <stdint.h>

namespace bootdisk {

// COM1 at the address the BIOS found, 115200 baud 8N1; false when the
// machine has no COM1.
bool serial_open();
void serial_put(uint8_t byte);
void serial_text(const char* text);
// Waits for a byte; `ticks` timer ticks at most (0: no limit).
bool serial_get(uint8_t& byte, uint16_t ticks = 0);
// A byte that has come, without waiting.
bool serial_poll(uint8_t& byte);

}  // namespace bootdisk
