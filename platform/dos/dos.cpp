// DOS services as INT 21h, and the program's start-up values.
#include "platform/dos.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/session.h"
#include "platform/dos/start.h"

namespace platform {

void int21(Regs& r, uint8_t* ds_dx) {
    // Takes the exit_program path so that session_exit runs before DOS ends the program.
    if (r.ah == 0x4C) dos::exit_program(r.al);
    dos::IntRegs i = dos::from_regs(r);
    if (ds_dx) i.dx = dos::offset_of(ds_dx);
    dos::intr<0x21>(i);
    // Saved before to_regs overwrites DX, so the caller gets its own value back, not the buffer
    // offset.
    const uint16_t caller_dx = r.dx();
    dos::to_regs(i, r);
    if (ds_dx) r.set_dx(caller_dx);
}

uint8_t dos_start_al() { return dos::start_al; }

uint16_t psp_word(uint16_t offset) {
    // A .COM segment begins with the PSP, so the offset serves directly as a DS address.
    uint16_t v;
    asm volatile("movw (%k1), %0" : "=r"(v) : "r"(uint32_t(offset)) : "memory");
    return v;
}

}  // namespace platform

namespace platform::dos {

void exit_program(uint8_t code) {
    session_exit(code);
    IntRegs i;
    // Code 3 gives 4C03h: function in AH, return code in AL.
    i.ax = uint16_t(0x4C00 | code);
    intr<0x21>(i);
    __builtin_unreachable();
}

}  // namespace platform::dos
