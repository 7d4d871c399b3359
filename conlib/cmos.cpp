#include "conlib/cmos.h"

#include "platform/encodings.h"
#include "platform/ports.h"

namespace conlib {

// The register number never sets bit 7 of the select port (NMI stays on).
uint8_t cmos_read(uint8_t reg) {
    platform::port_out(platform::cmos::select_port, uint8_t(reg & platform::cmos::register_mask));
    platform::io_delay();
    uint8_t value = platform::port_in(platform::cmos::data_port);
    platform::io_delay();
    return value;
}

void cmos_write(uint8_t reg, uint8_t value) {
    platform::port_out(platform::cmos::select_port, uint8_t(reg & platform::cmos::register_mask));
    platform::io_delay();
    platform::port_out(platform::cmos::data_port, value);
    platform::io_delay();
}

}  // namespace conlib
