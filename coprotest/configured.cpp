#include "coprotest/configured.h"

#include "conlib/queries.h"
#include "coprotest/run_state.h"
#include "platform/ports.h"

namespace coprotest {

namespace {
constexpr uint16_t cmos_index = 0x70;
constexpr uint16_t cmos_data = 0x71;
constexpr uint8_t equipment_register = 0x14;
constexpr uint16_t port_b = 0x61;
constexpr uint16_t switch_port = 0x62;
constexpr uint8_t switch_select = 0x08;  // port 61h bit 3 clear: the low switches
constexpr uint8_t coprocessor_bit = 0x02;
}  // namespace

conlib::Flag coprocessor_configured() {
    uint8_t bits;
    if (run_state.machine_model == conlib::model_at) {
        platform::port_out(cmos_index, equipment_register);
        platform::io_delay();
        bits = platform::port_in(cmos_data);
    } else {
        uint8_t b = platform::port_in(port_b);
        platform::port_out(port_b, uint8_t(b & ~switch_select));
        bits = platform::port_in(switch_port);
    }
    return (bits & coprocessor_bit) ? conlib::Flag::clear : conlib::Flag::set;
}

}  // namespace coprotest
