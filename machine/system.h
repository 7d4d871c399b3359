// System board: ROM bytes, restart entry, busy-wait, I/O port decoding,
// the machine-status word and the XT coprocessor switch.
#pragma once
#include <cstdint>

#include "machine/config.h"
#include "machine/host_link.h"
#include "machine/trace.h"

namespace machine {

class Cmos;

class System {
public:
    System(Trace& trace, HostLink& host, Cmos& cmos, const MachineConfig& config);

    uint8_t read_far_byte(uint16_t segment, uint16_t offset);
    [[noreturn]] void far_jump(uint16_t segment, uint16_t offset);
    void busy_wait(uint32_t iterations);

    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    uint16_t smsw();
    void lmsw(uint16_t msw);
    uint16_t msw() const { return msw_; }

    // The XT's port 61h latch (bit 3 selects the switch nibble on 62h).
    uint8_t port_b() const { return port_b_; }
    // What port 62h gives now (no trace).
    uint8_t switch_port() const;

private:
    Trace& trace_;
    HostLink& host_;
    Cmos& cmos_;
    uint8_t model_;
    uint8_t rom_byte_;
    bool fpu_switch_;
    bool mono_;
    uint16_t msw_ = 0xFFF0;
    uint8_t port_b_ = 0x08;
};

}  // namespace machine
