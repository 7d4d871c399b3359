#include "machine/dos_console.h"
namespace machine {
DosConsole::DosConsole(Machine& m, const MachineConfig&) : m_(m) {}
void DosConsole::int21(platform::Regs&, uint8_t*) {}
void DosConsole::put_char(uint8_t) {}
}  // namespace machine
