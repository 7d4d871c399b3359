// Printer 0: BIOS INT 17h functions 00h, 01h, 02h over an output file.
#pragma once
#include <cstdint>

#include "machine/config.h"
#include "platform/regs.h"

namespace machine {

class Machine;

class Printer {
public:
    Printer(Machine& m, const MachineConfig& config);

    void int17(platform::Regs& r);

    const PrinterState& state() const { return state_; }
    void set_state(const PrinterState& s);

private:
    Machine& m_;
    PrinterState state_;
};

}  // namespace machine
