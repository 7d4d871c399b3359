#include "bootdisk/serial.h"

#include "bootdisk/bios.h"

namespace bootdisk {

namespace {
uint16_t base = 0;
constexpr uint8_t data_ready = 0x01, transmit_empty = 0x20;
}  // namespace

bool serial_open() {
    base = peekw(bda, bda_com1_base);
    if (base == 0) return false;
    outb(uint16_t(base + 1), 0x00);  // no interrupts
    outb(uint16_t(base + 3), 0x80);  // divisor latch
    outb(uint16_t(base + 0), 0x01);  // 115200 baud
    outb(uint16_t(base + 1), 0x00);
    outb(uint16_t(base + 3), 0x03);  // 8 bits, no parity, 1 stop bit
    outb(uint16_t(base + 4), 0x03);  // DTR, RTS
    return inb(uint16_t(base + 5)) != 0xFF;
}

void serial_put(uint8_t byte) {
    if (base == 0) return;
    // A port that never drains (nothing behind it) is given up after a
    // while rather than hanging the machine.
    for (uint32_t spin = 0; !(inb(uint16_t(base + 5)) & transmit_empty); ++spin)
        if (spin > 1000000) return;
    outb(base, byte);
}

void serial_text(const char* text) {
    while (*text) serial_put(uint8_t(*text++));
}

bool serial_poll(uint8_t& byte) {
    if (base == 0 || !(inb(uint16_t(base + 5)) & data_ready)) return false;
    byte = inb(base);
    return true;
}

bool serial_get(uint8_t& byte, uint16_t limit) {
    if (base == 0) return false;
    uint16_t start = ticks();
    while (!(inb(uint16_t(base + 5)) & data_ready)) {
        if (limit && uint16_t(ticks() - start) >= limit) return false;
    }
    byte = inb(base);
    return true;
}

}  // namespace bootdisk
