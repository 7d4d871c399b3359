// Printer 0: BIOS INT 17h functions 00h, 01h, 02h over an output file.
#pragma once
#include <cstdint>
#include <filesystem>

#include "machine/config.h"
#include "machine/storage.h"
#include "machine/trace.h"
#include "platform/regs.h"

namespace machine {

class Printer {
public:
    // Bytes taken go to the end of `output` (none: they go nowhere).
    Printer(Trace& trace, const PrinterState& state, Storage* output);
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    void int17(platform::Regs& r);

    const PrinterState& state() const { return state_; }
    // A new state from now on (the `<printer STATE>` key directive, the
    // terminal panel); fails-after:N counts its N bytes from here.
    void set_state(const PrinterState& s);

    bool ready() const;
    // Bytes taken since the state was set.
    uint32_t taken() const { return taken_; }

private:
    uint8_t status() const;
    uint8_t print(uint8_t ch);

    Trace& trace_;
    PrinterState state_;
    uint32_t taken_ = 0;
    Storage* output_;
};

}  // namespace machine
