// A software 80287: eight stack registers with their tags, the control
// and status words, and the masked responses to every exception. A named
// fault breaks it the way a failing chip breaks.
#pragma once
#include "machine/fpu.h"
#include "machine/fpu_extended.h"

namespace machine {

class EmulatedFpu final : public Fpu {
public:
    EmulatedFpu(Trace& trace, FpuFault fault);

    // The status word as FNSTSW would store it, without a trace line.
    uint16_t status_word() const;
    uint16_t control_word() const { return control_; }
    int top() const { return top_; }
    bool empty(int i) const { return tags_[phys(i)] == Tag::empty; }

protected:
    void do_fninit() override;
    void do_fnclex() override;
    void do_fwait() override {}
    uint16_t do_fnstsw() override { return status_word(); }
    uint16_t do_fnstcw() override { return control_; }
    void do_fldcw(uint16_t control) override;
    void do_ffree(int i) override;
    void do_fild(int16_t value) override;
    bool do_fist(int16_t& target) override;
    void do_arith(Arith op, int dst, int src) override;
    void do_fcom(int i) override;

private:
    enum class Tag : uint8_t { valid, zero, special, empty };

    int phys(int i) const { return (top_ + i) & 7; }
    void set(int i, const ext::Real& value);
    // Flags the exceptions; false when one that keeps the result from
    // being stored is unmasked (the error summary is set then).
    bool raise(uint16_t exceptions);
    uint16_t unmasked() const;
    ext::Mode mode() const;
    bool affine() const { return control_ & 0x1000; }

    FpuFault fault_;
    ext::Real regs_[8];
    Tag tags_[8];
    uint16_t control_ = 0x037F;
    uint16_t status_ = 0;  // without the stack top, kept in top_
    int top_ = 0;
    bool pushed_since_init_ = false;
};

}  // namespace machine
