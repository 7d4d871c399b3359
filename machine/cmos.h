// The 64 CMOS registers behind ports 70h/71h, kept in cmos.bin.
#pragma once
#include <array>
#include <cstdint>

#include "machine/config.h"

namespace machine {

class Machine;

class Cmos {
public:
    // Loads cmos.bin (64 bytes); throws LoadError when missing or short.
    Cmos(Machine& m, const MachineConfig& config);

    // Port protocol (called by System for ports 70h and 71h).
    void select(uint8_t reg) { index_ = reg & 0x3F; }
    uint8_t read_data();
    void write_data(uint8_t value);

    // The machine's own access (BIOS routines); written through as well.
    uint8_t reg(uint8_t index);
    void set_reg(uint8_t index, uint8_t value);

private:
    Machine& m_;
    std::array<uint8_t, 64> regs_{};
    uint8_t index_ = 0;
};

}  // namespace machine
