// The DOS console: INT 21h functions 02h, 08h, 0Ah, 0Bh, 0Ch, 4Ch.
#pragma once
#include <cstdint>

#include "machine/config.h"
#include "platform/regs.h"

namespace machine {

class Machine;

class DosConsole {
public:
    DosConsole(Machine& m, const MachineConfig& config);

    void int21(platform::Regs& r, uint8_t* ds_dx);

    // Display output as function 02h does it (no trace, no break check).
    void put_char(uint8_t ch);

private:
    Machine& m_;
    bool extended_half_ = false;  // 08h gave 00h; the scan code comes next
    uint8_t pending_scan_ = 0;
};

}  // namespace machine
