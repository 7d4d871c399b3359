#include "machine/fpu_emulated.h"

namespace machine {

namespace st = fpu_status;

namespace {
// Exceptions found before the operation: unmasked, nothing is stored.
// Overflow and underflow come after it, but the scaled result a handler
// would get is not modelled, so they store nothing either; an unmasked
// precision exception still stores the rounded result.
constexpr uint16_t blocking = st::invalid | st::denormal | st::zero_divide | st::overflow | st::underflow;
constexpr uint16_t integer_indefinite = 0x8000;
}  // namespace

EmulatedFpu::EmulatedFpu(Trace& trace, FpuFault fault) : Fpu(trace), fault_(fault) { do_fninit(); }

// The busy bit shows an unmasked exception pending, as it does on every
// unit from the 80287 on: it follows the error summary.
uint16_t EmulatedFpu::status_word() const {
    uint16_t word = uint16_t((status_ & ~st::top_mask) | (top_ << st::top_shift));
    if (word & st::error_summary) word |= st::busy;
    if (fault_ == FpuFault::busy_stuck) word |= st::busy;
    if (fault_ == FpuFault::error_summary_stuck) word |= st::error_summary;
    return word;
}

void EmulatedFpu::do_fninit() {
    control_ = 0x037F;
    status_ = 0;
    top_ = 0;
    pushed_since_init_ = false;
    for (Tag& t : tags_) t = Tag::empty;
    for (ext::Real& r : regs_) r = ext::Real{};
}

void EmulatedFpu::do_fnclex() { status_ &= uint16_t(~(st::exceptions | st::stack_fault | st::error_summary | st::busy)); }

// The error summary follows the flags under the new masks, as on the host
// unit: unmasking a flag already set raises it at once, masking every
// flag set clears it.
void EmulatedFpu::do_fldcw(uint16_t control) {
    control_ = control;
    status_ &= uint16_t(~st::error_summary);
    if (status_ & st::exceptions & unmasked()) status_ |= st::error_summary;
}

// The exceptions the unit answers with the error summary; the faults
// take some of them as unmasked whatever the control word says.
uint16_t EmulatedFpu::unmasked() const {
    uint16_t u = ~control_ & st::exceptions;
    if (fault_ == FpuFault::unmasked_invalid) u |= st::invalid;
    if (fault_ == FpuFault::unmasked_zero_divide) u |= st::zero_divide;
    return u;
}

void EmulatedFpu::do_ffree(int i) { tags_[phys(i)] = Tag::empty; }

void EmulatedFpu::set(int i, const ext::Real& value) {
    regs_[phys(i)] = value;
    Tag tag = Tag::special;
    if (value.cls == ext::Class::zero) tag = Tag::zero;
    if (value.cls == ext::Class::normal) tag = Tag::valid;
    tags_[phys(i)] = tag;
}

bool EmulatedFpu::raise(uint16_t exceptions) {
    status_ |= exceptions;
    uint16_t unmasked = exceptions & this->unmasked();
    if (!unmasked) return true;
    status_ |= st::error_summary;
    return !(unmasked & blocking);
}

ext::Mode EmulatedFpu::mode() const {
    static constexpr int bits[4] = {24, 64, 53, 64};  // 01b is reserved; taken as 64
    return ext::Mode{ext::Rounding((control_ >> 10) & 3), bits[(control_ >> 8) & 3]};
}

// A push onto a register in use is a stack overflow, answered (masked) by
// pushing the indefinite value. With the stack-top fault the top field
// moves on the first push after initialisation only.
void EmulatedFpu::do_fild(int16_t value) {
    bool stuck = fault_ == FpuFault::stack_top_stuck && pushed_since_init_;
    int new_top = stuck ? top_ : (top_ - 1) & 7;
    pushed_since_init_ = true;
    ext::Real pushed = ext::from_int16(value);
    if (tags_[new_top] != Tag::empty) {
        if (!raise(st::invalid)) return;
        pushed = ext::indefinite();
    }
    top_ = new_top;
    set(0, pushed);
}

bool EmulatedFpu::do_fist(int16_t& target) {
    if (empty(0)) {
        if (!raise(st::invalid)) return false;
        target = int16_t(integer_indefinite);
        return true;
    }
    ext::IntResult r = ext::to_int16(regs_[phys(0)], mode().rounding);
    if (!r.ok) {
        if (!raise(st::invalid)) return false;
        target = int16_t(integer_indefinite);
        return true;
    }
    if (r.inexact && !raise(st::precision)) return false;
    target = r.value;
    return true;
}

void EmulatedFpu::do_arith(Arith op, int dst, int src) {
    if (empty(dst) || empty(src)) {
        if (raise(st::invalid)) set(dst, ext::indefinite());
        return;
    }
    const ext::Real& a = regs_[phys(dst)];
    const ext::Real& b = regs_[phys(src)];
    ext::Result r;
    switch (op) {
    case Arith::add: r = ext::add(a, b, mode(), affine()); break;
    case Arith::sub: r = ext::sub(a, b, mode(), affine()); break;
    case Arith::mul: r = ext::mul(a, b, mode()); break;
    case Arith::div: r = ext::div(a, b, mode()); break;
    }
    if (raise(r.exceptions)) set(dst, r.value);
}

// An empty register or a NaN compares unordered and is an invalid
// operation; unmasked, the condition codes are left as they were.
void EmulatedFpu::do_fcom(int i) {
    ext::Order order = ext::Order::unordered;
    bool ordered_operands = !empty(0) && !empty(i);
    if (ordered_operands) order = ext::compare(regs_[phys(0)], regs_[phys(i)], affine());
    if (order == ext::Order::unordered && !raise(st::invalid)) return;
    if (fault_ == FpuFault::compare_unordered) order = ext::Order::unordered;
    uint16_t codes = 0;
    switch (order) {
    case ext::Order::greater: break;
    case ext::Order::less: codes = st::c0; break;
    case ext::Order::equal: codes = st::c3; break;
    case ext::Order::unordered: codes = st::c3 | st::c2 | st::c0; break;
    }
    status_ = uint16_t((status_ & ~(st::c3 | st::c2 | st::c0)) | codes);
}

}  // namespace machine
