#include "machine/printer.h"
namespace machine {
Printer::Printer(Machine& m, const MachineConfig& c) : m_(m), state_(c.printer_state) {}
void Printer::int17(platform::Regs& r) { r.ah = 0x90; }
void Printer::set_state(const PrinterState& s) { state_ = s; }
}  // namespace machine
