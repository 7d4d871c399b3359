// The DOS console: INT 21h functions 02h, 08h, 0Ah, 0Bh, 0Ch, 4Ch.
#pragma once
#include <cstdint>

#include "machine/config.h"
#include "machine/host_link.h"
#include "platform/regs.h"

namespace machine {

class Machine;

class DosConsole {
public:
    DosConsole(Machine& m, const MachineConfig& config);

    // `ds_dx` is the 0Ah buffer (capacity, count, characters, CR).
    void int21(platform::Regs& r, uint8_t* ds_dx);

    // Display output as function 02h does it (no trace, no break check).
    void put_char(uint8_t ch);

    // Times the console sounded the bell.
    uint64_t beeps() const { return beeps_; }

private:
    uint8_t read_char(bool check_break);
    void buffered_input(uint8_t* buffer);
    bool input_waiting(bool check_break);
    void direct_io(platform::Regs& r);
    void check_break_waiting();
    [[noreturn]] void do_break();
    void beep();
    void put_cell(uint8_t ch);
    void line_feed();
    void bring_onto_screen();
    void rub_out(int cells);

    Machine& m_;
    bool extended_half_ = false;  // 08h gave 00h; the scan code comes next
    uint8_t pending_scan_ = 0;
    uint64_t beeps_ = 0;
};

}  // namespace machine
