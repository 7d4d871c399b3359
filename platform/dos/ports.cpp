// I/O ports as IN and OUT.
#include "platform/ports.h"

namespace platform {

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

// Two short jumps, which flush the prefetch queue between accesses.
void io_delay() {
    asm volatile(
        "jmp 1f\n"
        "1:\tjmp 2f\n"
        "2:");
}

}  // namespace platform
