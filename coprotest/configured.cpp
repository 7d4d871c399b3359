#include "coprotest/configured.h"

#include "conlib/cmos.h"
#include "conlib/queries.h"
#include "coprotest/run_state.h"
#include "platform/encodings.h"
#include "platform/ports.h"

namespace coprotest {

namespace {
constexpr uint16_t port_b = 0x61;
constexpr uint16_t switch_port = 0x62;
constexpr uint8_t switch_select = 0x08;  // port 61h bit 3 clear: the low switches
constexpr uint8_t coprocessor_bit = 0x02;  // in the equipment byte and in the switches alike
}  // namespace

conlib::Flag coprocessor_configured() {
    uint8_t bits;
    if (run_state.machine_model == conlib::model_at) {
        bits = conlib::cmos_read(platform::cmos::equipment);
    } else {
        uint8_t b = platform::port_in(port_b);
        platform::port_out(port_b, uint8_t(b & ~switch_select));
        bits = platform::port_in(switch_port);
    }
    return (bits & coprocessor_bit) ? conlib::Flag::clear : conlib::Flag::set;
}

}  // namespace coprotest
