// A software interrupt as the real instruction, with the registers that
// BIOS and DOS services take and give back. The program's segment is in
// CS, DS, ES and SS, so a pointer's low 16 bits are its offset in the
// segment.
#pragma once
#include <cstdint>

#include "platform/regs.h"

namespace platform::dos {

struct IntRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t es = 0;  // 0: the program's own segment; after the call, ES as the service left it
    bool cf = false;
    bool zf = false;
};

// The offset of a pointer into the program's segment.
inline uint16_t offset_of(const void* p) { return uint16_t(uintptr_t(p)); }

// The program's segment (CS = DS = ES = SS in a .COM program).
inline uint16_t own_segment() {
    uint16_t seg;
    asm volatile("mov %%ds, %0" : "=r"(seg));
    return seg;
}

// INT N with the registers of `r`. ES is set from DS afterwards, as the
// compiled code takes ES = DS and some services (13h function 08h) hand
// back a pointer in ES:DI. BP is kept too: some BIOSes lose it in video
// function 06h. The direction flag is cleared again, as the compiled code
// takes it clear.
template <uint8_t N>
inline void intr(IntRegs& r) {
    const uint16_t es = r.es ? r.es : own_segment();
    uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
    uint16_t es_after;
    bool cf, zf;
    asm volatile(
        "movw %[es], %%es\n\t"
        "pushl %%ebp\n\t"
        "clc\n\t"
        "int %[n]\n\t"
        "cld\n\t"
        "popl %%ebp\n\t"
        "movw %%es, %[es_after]\n\t"
        "pushw %%ds\n\t"
        "popw %%es"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=@ccc"(cf), "=@ccz"(zf), [es_after] "=m"(es_after)
        : [n] "i"(N), [es] "m"(es)
        : "memory");
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.si = si, r.di = di;
    r.cf = cf;
    r.zf = zf;
    r.es = es_after;
}

inline IntRegs from_regs(const Regs& r) {
    IntRegs i;
    i.ax = r.ax(), i.bx = r.bx(), i.cx = r.cx(), i.dx = r.dx();
    return i;
}

inline void to_regs(const IntRegs& i, Regs& r) {
    r.set_ax(i.ax), r.set_bx(i.bx), r.set_cx(i.cx), r.set_dx(i.dx);
    r.cf = i.cf;
    r.zf = i.zf;
}

}  // namespace platform::dos
