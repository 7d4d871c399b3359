#include "tests/support/temp_machine.h"
namespace testsupport {
TempMachine::TempMachine(const MachineOptions&) {}
TempMachine::~TempMachine() = default;
machine::MachineConfig TempMachine::config() const { return {}; }
host::RunResult TempMachine::run(host::ProgramMain, std::string_view, std::string_view, std::string*, uint32_t) { return {}; }
std::string TempMachine::printer_output() const { return {}; }
std::array<uint8_t, 64> TempMachine::cmos() const { return {}; }
}  // namespace testsupport
