// The fixed-disk controller (INT 13h) over drive images and track stores.
#pragma once
#include <cstdint>
#include <span>

#include "machine/config.h"
#include "platform/regs.h"

namespace machine {

class Machine;

class DiskController {
public:
    // Opens the images and track stores the config names; throws LoadError.
    DiskController(Machine& m, const MachineConfig& config);
    ~DiskController();

    void int13(platform::Regs& r, std::span<uint8_t> es_bx);
};

}  // namespace machine
