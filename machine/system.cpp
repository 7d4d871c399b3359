#include "machine/system.h"

#include "machine/cmos.h"
#include "machine/host_link.h"

namespace machine {

namespace {
constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }
constexpr uint32_t model_address = linear(0xF000, 0xFFFE);
constexpr uint32_t rom_byte_address = linear(0xF800, 0x004A);
constexpr uint32_t restart_address = linear(0xF000, 0xE05B);
constexpr uint8_t at_model = 0xFC;
}  // namespace

System::System(Trace& trace, HostLink& host, Cmos& cmos, const MachineConfig& config)
    : trace_(trace), host_(host), cmos_(cmos), model_(config.model), rom_byte_(config.rom_byte), fpu_switch_(config.fpu_switch),
      mono_(config.video == VideoKind::mono) {}

// Addresses are compared as linear addresses, so FFFF:000Eh reads the model
// byte as well. The rest of the address space reads as an empty bus (FFh).
uint8_t System::read_far_byte(uint16_t segment, uint16_t offset) {
    const uint32_t at = linear(segment, offset);
    const uint8_t value = at == model_address ? model_ : at == rom_byte_address ? rom_byte_ : 0xFF;
    trace_.line(Device::system).str("event", "far_read").num("segment", segment).num("offset", offset)
        .num("value", value);
    return value;
}

// The power-on entry restarts the machine, which ends the run. A jump
// anywhere else has no code behind it in this machine; it is taken as a
// restart too (the line then names the target), never as a return.
void System::far_jump(uint16_t segment, uint16_t offset) {
    {
        auto line = trace_.line(Device::system);
        line.str("event", "restart");
        if (linear(segment, offset) != restart_address) line.num("segment", segment).num("offset", offset);
    }
    end_program(EndReason::restart);
}

void System::busy_wait(uint32_t iterations) {
    trace_.line(Device::system).str("event", "busy_wait").num("iterations", iterations);
    host_.busy_wait(iterations);
}

// Port 62h on the XT shows the configuration switches, four at a time:
// with port 61h bit 3 clear, bit 1 is the coprocessor switch (bit 0 the
// POST loop switch, open; bits 2-3 memory banks, all fitted); with bit 3
// set, bits 0-1 the display (11b monochrome, 10b colour in 80 columns) and
// bits 2-3 the diskette drives less one (one drive). The AT has no switch
// port: 62h reads as an empty bus (FFh) there.
uint8_t System::switch_port() const {
    if (model_ == at_model) return 0xFF;
    if (!(port_b_ & 0x08)) return uint8_t((fpu_switch_ ? 0x02 : 0x00) | 0x0C);
    return mono_ ? 0x03 : 0x02;
}

uint8_t System::port_in(uint16_t port) {
    uint8_t value = 0xFF;
    switch (port) {
    case 0x71: value = cmos_.read_data(); break;
    case 0x61: value = port_b_; break;
    case 0x62: value = switch_port(); break;
    default: break;  // nothing else answers: an empty bus
    }
    trace_.line(Device::port).str("op", "in").num("port", port).num("value", value);
    return value;
}

void System::port_out(uint16_t port, uint8_t value) {
    trace_.line(Device::port).str("op", "out").num("port", port).num("value", value);
    switch (port) {
    case 0x70: cmos_.select(value); break;  // bit 7, the NMI mask, has no effect here
    case 0x71: cmos_.write_data(value); break;
    case 0x61: port_b_ = value; break;
    default: break;
    }
}

// The 80286 has four status bits (PE, MP, EM, TS); the rest read as ones.
// Once PE is set only a reset clears it, so LMSW cannot clear it.
uint16_t System::smsw() {
    trace_.line(Device::msw).str("op", "smsw").num("value", msw_);
    return msw_;
}

void System::lmsw(uint16_t msw) {
    trace_.line(Device::msw).str("op", "lmsw").num("value", msw);
    msw_ = uint16_t(0xFFF0 | (msw & 0x000F) | (msw_ & 0x0001));
}

}  // namespace machine
