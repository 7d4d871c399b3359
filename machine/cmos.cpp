#include "machine/cmos.h"
namespace machine {
Cmos::Cmos(Machine& m, const MachineConfig&) : m_(m) {}
uint8_t Cmos::read_data() { return regs_[index_]; }
void Cmos::write_data(uint8_t v) { regs_[index_] = v; }
uint8_t Cmos::reg(uint8_t i) { return regs_[i & 0x3F]; }
void Cmos::set_reg(uint8_t i, uint8_t v) { regs_[i & 0x3F] = v; }
}  // namespace machine
