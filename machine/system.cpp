#include "machine/system.h"
#include "machine/host_link.h"
namespace machine {
System::System(Machine& m, const MachineConfig&) : m_(m) {}
uint8_t System::read_far_byte(uint16_t, uint16_t) { return 0; }
void System::far_jump(uint16_t, uint16_t) { end_program(EndReason::restart); }
void System::busy_wait(uint32_t) {}
uint8_t System::port_in(uint16_t) { return 0xFF; }
void System::port_out(uint16_t, uint8_t) {}
uint16_t System::smsw() { return msw_; }
void System::lmsw(uint16_t v) { msw_ = v; }
}  // namespace machine
