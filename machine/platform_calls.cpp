// The platform operations of the programs, answered by the current machine.
#include <cstdarg>
#include <cstdio>

#include "machine/clock.h"
#include "machine/disk_controller.h"
#include "machine/dos_console.h"
#include "machine/fpu.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "machine/system.h"
#include "machine/video.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/fpu.h"
#include "platform/ports.h"

using machine::Machine;

namespace {
// The machine, after giving its host a chance to refresh the screen and
// take type-ahead during long work.
Machine& working_machine() {
    // A MachineScope must be alive on this thread, or there is no machine to answer the call.
    Machine& m = Machine::current();
    if (machine::Host* h = m.host(); h && h->asked_now()) h->tick(m);
    return m;
}
}  // namespace

namespace platform {

void int10(Regs& r) { working_machine().video().int10(r); }
// The registers come back as the caller loaded them and no trace line is made; the same goes for
// int12.
void int11(Regs&) {}
void int12(Regs&) {}
void int13(Regs& r, std::span<uint8_t> es_bx) { working_machine().disks().int13(r, es_bx); }
// No tick is needed here: with an empty queue the keyboard read goes to the host itself and waits
// there.
void int16(Regs& r) { Machine::current().keyboard().int16(r); }
void int17(Regs& r) { working_machine().printer().int17(r); }
void int1a(Regs& r) { Machine::current().clock().int1a(r); }

uint8_t read_far_byte(uint16_t segment, uint16_t offset) {
    return Machine::current().system().read_far_byte(segment, offset);
}
// Control does not come back: the system board throws ProgramEnd, which has to pass up through the
// calling program.
void far_jump(uint16_t segment, uint16_t offset) { Machine::current().system().far_jump(segment, offset); }
void busy_wait(uint32_t iterations) { Machine::current().system().busy_wait(iterations); }

void int21(Regs& r, uint8_t* ds_dx) { working_machine().dos().int21(r, ds_dx); }
uint8_t dos_start_al() { return Machine::current().start_al(); }
uint16_t psp_word(uint16_t) { return 0; }

// Standard output in text mode, as a DOS C program has it: each "\n" goes
// out as CR LF. The count returned is that of the formatted text.
int std_printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return n;
    // vsnprintf gives the length the whole text would have had, so a 300-character result is cut
    // to the 255 that fit; without this the loop would read past the buffer.
    if (size_t(n) >= sizeof text) n = int(sizeof text) - 1;
    // Each character is a DOS call of its own (function 02h, character in DL), so the host gets
    // its chance to tick at every one.
    auto put = [](uint8_t ch) {
        Regs r;
        r.ah = 0x02;
        r.dl = ch;
        int21(r);
    };
    for (int i = 0; i < n; ++i) {
        // The added CR is not counted: "A" and a newline send three characters and return 2.
        if (text[i] == '\n') put('\r');
        put(uint8_t(text[i]));
    }
    return n;
}

// CMOS access takes two calls in order: port_out to 70h selects the register, then 71h reads or
// writes it.
uint8_t port_in(uint16_t port) { return Machine::current().system().port_in(port); }
void port_out(uint16_t port, uint8_t value) { Machine::current().system().port_out(port, value); }
void io_delay() {}

void fninit() { Machine::current().fpu().fninit(); }
void fnclex() { Machine::current().fpu().fnclex(); }
void fwait() { Machine::current().fpu().fwait(); }
uint16_t fnstsw() { return Machine::current().fpu().fnstsw(); }
uint16_t fnstcw() { return Machine::current().fpu().fnstcw(); }
void fldcw(uint16_t control) { Machine::current().fpu().fldcw(control); }
void ffree(int i) { Machine::current().fpu().ffree(i); }
void fild(int16_t value) { Machine::current().fpu().fild(value); }
void fist(int16_t& target) { Machine::current().fpu().fist(target); }
void fadd(int dst, int src) { Machine::current().fpu().fadd(dst, src); }
void fsub(int dst, int src) { Machine::current().fpu().fsub(dst, src); }
void fmul(int dst, int src) { Machine::current().fpu().fmul(dst, src); }
void fdiv(int dst, int src) { Machine::current().fpu().fdiv(dst, src); }
void fcom(int i) { Machine::current().fpu().fcom(i); }

uint16_t smsw() { return Machine::current().system().smsw(); }
// PE stays once set: after lmsw(1) and then lmsw(0), smsw gives FFF1h.
void lmsw(uint16_t msw) { Machine::current().system().lmsw(msw); }

}  // namespace platform
