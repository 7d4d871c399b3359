// BIOS services as the real interrupts, far memory through a segment
// register, and the counted busy-wait.
#include "platform/bios.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/session.h"

namespace platform {

using dos::IntRegs;

namespace {

template <uint8_t N>
void bios_call(Regs& r) {
    IntRegs i = dos::from_regs(r);
    dos::intr<N>(i);
    dos::to_regs(i, r);
}

// The bytes a disk function moves through ES:BX.
uint32_t disk_buffer_bytes(const Regs& r) {
    switch (r.ah) {
    case 0x02: return uint32_t(r.al) * 512;    // sectors read
    case 0x05: case 0x06: case 0x07: case 0x0F: return 512;  // ID table, sector buffer
    default: return 0;
    }
}

}  // namespace

void int10(Regs& r) { bios_call<0x10>(r); }
void int11(Regs& r) { bios_call<0x11>(r); }
void int12(Regs& r) { bios_call<0x12>(r); }

// The buffer goes to the BIOS as ES:BX; a call that would run past it
// fails with 09h before reaching the BIOS, so no memory beyond it is
// written.
void int13(Regs& r, std::span<uint8_t> es_bx) {
    const uint32_t needed = disk_buffer_bytes(r);
    if (needed > 0 && es_bx.size() < needed) {
        r.ah = 0x09;
        r.cf = true;
        return;
    }
    IntRegs i = dos::from_regs(r);
    if (!es_bx.empty()) i.bx = dos::offset_of(es_bx.data());
    dos::intr<0x13>(i);
    const uint16_t caller_bx = r.bx();
    dos::to_regs(i, r);
    if (!es_bx.empty()) r.set_bx(caller_bx);
}

void int16(Regs& r) { bios_call<0x16>(r); }
void int17(Regs& r) { bios_call<0x17>(r); }
void int1a(Regs& r) { bios_call<0x1A>(r); }

uint8_t read_far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    const uint32_t where = offset;
    asm volatile(
        "movw %[seg], %%fs\n\t"
        "movb %%fs:(%[off]), %[val]"
        : [val] "=q"(value)
        : [seg] "r"(segment), [off] "r"(where)
        : "memory");
    return value;
}

void far_jump(uint16_t segment, uint16_t offset) {
    dos::session_far_jump(segment, offset);
    asm volatile(
        "pushw %[seg]\n\t"
        "pushw %[off]\n\t"
        "lretw"
        :
        : [seg] "r"(segment), [off] "r"(offset));
    __builtin_unreachable();
}

void busy_wait(uint32_t iterations) {
    if (iterations == 0) return;
    asm volatile(
        "1:\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+r"(iterations));
}

}  // namespace platform
