// The real-time clock: host clock plus an offset kept in the folder, or a
// fixed clock for a run; BIOS INT 1Ah functions 02h-05h in BCD.
#pragma once
#include <chrono>
#include <cstdint>

#include "machine/config.h"
#include "platform/regs.h"

namespace machine {

class Machine;

class Clock {
public:
    Clock(Machine& m, const MachineConfig& config);

    void int1a(platform::Regs& r);

    // The machine's date and time now.
    std::chrono::sys_seconds now() const;
};

}  // namespace machine
