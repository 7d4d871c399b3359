// System board: ROM bytes, restart entry, busy-wait, I/O port decoding,
// the machine-status word and the XT coprocessor switch.
#pragma once
#include <cstdint>

#include "machine/config.h"

namespace machine {

class Machine;

class System {
public:
    System(Machine& m, const MachineConfig& config);

    uint8_t read_far_byte(uint16_t segment, uint16_t offset);
    [[noreturn]] void far_jump(uint16_t segment, uint16_t offset);
    void busy_wait(uint32_t iterations);

    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    uint16_t smsw();
    void lmsw(uint16_t msw);
    uint16_t msw() const { return msw_; }

private:
    Machine& m_;
    uint16_t msw_ = 0xFFF0;
};

}  // namespace machine
