#include "machine/fpu.h"
namespace machine {
void Fpu::fninit() {}
void Fpu::fnclex() {}
void Fpu::fwait() {}
uint16_t Fpu::fnstsw() { return 0xFFFF; }
uint16_t Fpu::fnstcw() { return 0xFFFF; }
void Fpu::fldcw(uint16_t) {}
void Fpu::ffree(int) {}
void Fpu::fild(int16_t) {}
void Fpu::fist(int16_t&) {}
void Fpu::fadd(int, int) {}
void Fpu::fsub(int, int) {}
void Fpu::fmul(int, int) {}
void Fpu::fdiv(int, int) {}
void Fpu::fcom(int) {}
std::unique_ptr<Fpu> make_fpu(Machine&, const MachineConfig&) { return std::make_unique<Fpu>(); }
}  // namespace machine
