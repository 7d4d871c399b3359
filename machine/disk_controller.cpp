#include "machine/disk_controller.h"
namespace machine {
DiskController::DiskController(Machine&, const MachineConfig&) {}
DiskController::~DiskController() = default;
void DiskController::int13(platform::Regs& r, std::span<uint8_t>) { r.cf = true; r.ah = 0x01; }
}  // namespace machine
