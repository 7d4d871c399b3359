// An empty coprocessor socket: stores of the status and control words
// read the floating data bus (FFFFh); everything else does nothing.
#pragma once
#include "machine/fpu.h"

namespace machine {

class NoFpu final : public Fpu {
public:
    using Fpu::Fpu;

protected:
    void do_fninit() override {}
    void do_fnclex() override {}
    void do_fwait() override {}
    uint16_t do_fnstsw() override { return 0xFFFF; }
    uint16_t do_fnstcw() override { return 0xFFFF; }
    void do_fldcw(uint16_t) override {}
    void do_ffree(int) override {}
    void do_fild(int16_t) override {}
    bool do_fist(int16_t&) override { return false; }
    void do_arith(Arith, int, int) override {}
    void do_fcom(int) override {}
};

}  // namespace machine
