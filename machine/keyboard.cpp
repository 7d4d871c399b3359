#include "machine/keyboard.h"
namespace machine {
Keyboard::Keyboard(Machine& m, const MachineConfig&) : m_(m) {}
void Keyboard::int16(platform::Regs&) {}
Keystroke Keyboard::read() { end_program(EndReason::keys_exhausted); }
bool Keyboard::pending() { return false; }
bool Keyboard::peek(Keystroke&) { return false; }
void Keyboard::flush() {}
}  // namespace machine
