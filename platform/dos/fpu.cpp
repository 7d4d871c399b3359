// The coprocessor operations as the x87 instructions, and the machine
// status word as SMSW and LMSW. Register forms are written as their
// bytes, so that no assembler's operand order for FSUB and FDIV can
// change which operand is subtracted from which.
#include "platform/fpu.h"

namespace platform {

namespace {

// One register-form instruction: its first byte, and the second byte
// before the register number is added.
template <uint8_t Op, uint8_t Base, int I>
inline void st_op() {
    asm volatile(".byte %c0, %c1" : : "i"(Op), "i"(Base + I));
}

template <uint8_t Op, uint8_t Base>
void st_op(int i) {
    switch (i & 7) {
    case 0: st_op<Op, Base, 0>(); break;
    case 1: st_op<Op, Base, 1>(); break;
    case 2: st_op<Op, Base, 2>(); break;
    case 3: st_op<Op, Base, 3>(); break;
    case 4: st_op<Op, Base, 4>(); break;
    case 5: st_op<Op, Base, 5>(); break;
    case 6: st_op<Op, Base, 6>(); break;
    default: st_op<Op, Base, 7>(); break;
    }
}

// ST(0) = ST(0) op ST(src) is D8 /r; ST(dst) = ST(dst) op ST(0) is DC /r,
// where subtraction and division carry the other /r digit.
template <uint8_t ToSt0, uint8_t ToSti>
void arith(int dst, int src) {
    if (dst == 0) st_op<0xD8, ToSt0>(src);
    else st_op<0xDC, ToSti>(dst);
}

}  // namespace

void fninit() { asm volatile("fninit"); }
void fnclex() { asm volatile("fnclex"); }
void fwait() { asm volatile("fwait"); }

// Without a coprocessor no store takes place; the word then holds what it
// held before, FFFFh here, as an AT's floating data bus gives it.
uint16_t fnstsw() {
    uint16_t status = 0xFFFF;
    asm volatile("fnstsw %0" : "+m"(status));
    return status;
}

uint16_t fnstcw() {
    uint16_t control = 0xFFFF;
    asm volatile("fnstcw %0" : "+m"(control));
    return control;
}

void fldcw(uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }
void ffree(int i) { st_op<0xDD, 0xC0>(i); }
void fild(int16_t value) { asm volatile("filds %0" : : "m"(value)); }
void fist(int16_t& target) { asm volatile("fists %0" : "+m"(target)); }

void fadd(int dst, int src) { arith<0xC0, 0xC0>(dst, src); }
void fmul(int dst, int src) { arith<0xC8, 0xC8>(dst, src); }
void fsub(int dst, int src) { arith<0xE0, 0xE8>(dst, src); }
void fdiv(int dst, int src) { arith<0xF0, 0xF8>(dst, src); }
void fcom(int i) { st_op<0xD8, 0xD0>(i); }

uint16_t smsw() {
    uint16_t msw;
    asm volatile("smsw %0" : "=r"(msw));
    return msw;
}

void lmsw(uint16_t msw) { asm volatile("lmsw %0" : : "r"(msw)); }

}  // namespace platform
