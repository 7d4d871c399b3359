#include "setup/cmos_access.h"

#include "platform/ports.h"

namespace setup {

namespace {
constexpr uint16_t cmos_select_port = 0x70;
constexpr uint16_t cmos_data_port = 0x71;
}  // namespace

// Bit 7 of the select port masks NMI; the register number never sets it.
uint8_t cmos_read(uint8_t reg) {
    platform::port_out(cmos_select_port, uint8_t(reg & 0x3F));
    platform::io_delay();
    uint8_t value = platform::port_in(cmos_data_port);
    platform::io_delay();
    return value;
}

void cmos_write(uint8_t reg, uint8_t value) {
    platform::port_out(cmos_select_port, uint8_t(reg & 0x3F));
    platform::io_delay();
    platform::port_out(cmos_data_port, value);
    platform::io_delay();
}

}  // namespace setup
