#include "machine/clock.h"
namespace machine {
Clock::Clock(Machine&, const MachineConfig&) {}
void Clock::int1a(platform::Regs&) {}
std::chrono::sys_seconds Clock::now() const { return {}; }
}  // namespace machine
