// The 80287 numeric coprocessor and the 80286 machine status word.
// Stack registers are named by their index i of ST(i).
#pragma once
#include <cstdint>

namespace platform {

void fninit();
void fnclex();
void fwait();
uint16_t fnstsw();
uint16_t fnstcw();
void fldcw(uint16_t control);
void ffree(int i);
void fild(int16_t value);       // push a 16-bit integer
void fist(int16_t& target);     // store ST(0) as a 16-bit integer, no pop
void fadd(int dst, int src);    // ST(dst) = ST(dst) + ST(src); one of them is 0
void fsub(int dst, int src);    // ST(dst) = ST(dst) - ST(src)
void fmul(int dst, int src);    // ST(dst) = ST(dst) * ST(src)
void fdiv(int dst, int src);    // ST(dst) = ST(dst) / ST(src)
void fcom(int i);               // compare ST(0) with ST(i)

uint16_t smsw();
void lmsw(uint16_t msw);

}  // namespace platform
