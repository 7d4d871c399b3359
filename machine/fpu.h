// The coprocessor socket: host x87, emulated 80287, or none.
#pragma once
#include <cstdint>
#include <memory>

#include "machine/config.h"

namespace machine {

class Machine;

// Public operations trace themselves and call the kind's own operations.
class Fpu {
public:
    virtual ~Fpu() = default;
    void fninit();
    void fnclex();
    void fwait();
    uint16_t fnstsw();
    uint16_t fnstcw();
    void fldcw(uint16_t control);
    void ffree(int i);
    void fild(int16_t value);
    void fist(int16_t& target);
    void fadd(int dst, int src);
    void fsub(int dst, int src);
    void fmul(int dst, int src);
    void fdiv(int dst, int src);
    void fcom(int i);
};

// Throws LoadError when the kind cannot be had (host kind without x87,
// an unknown fault name).
std::unique_ptr<Fpu> make_fpu(Machine& m, const MachineConfig& config);

}  // namespace machine
