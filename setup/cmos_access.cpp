#include "setup/cmos_access.h"

#include "platform/ports.h"
#include "setup/cmos_encoding.h"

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

uint16_t cmos_read_word(uint8_t high_reg, uint8_t low_reg) {
    uint16_t high = uint16_t(cmos_read(high_reg) << 8);
    return uint16_t(high | cmos_read(low_reg));
}

uint8_t read_disk_type(uint8_t nibble, uint8_t ext_reg) {
    nibble &= 0x0F;
    return stored_disk_type(nibble, nibble == 0x0F ? cmos_read(ext_reg) : 0);
}

}  // namespace setup
