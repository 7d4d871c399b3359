// BIOS calls, far memory and ports for the diskette's resident layer.
// Everything here runs in real mode with DS = ES = SS = the resident's
// segment; far memory goes through FS, which nothing else uses.
#pragma once
#include <stdint.h>

namespace bootdisk {

struct BiosRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    bool cf = false, zf = false;
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
};

// INT N with AX-DX; BP is kept, since some video BIOSes lose it in a
// scroll.
template <int N>
inline void bios(BiosRegs& r) {
    bool cf, zf;
    asm volatile(
        "pushl %%ebp\n\t"
        "int %[n]\n\t"
        "popl %%ebp"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), [cf] "=@ccc"(cf), [zf] "=@ccz"(zf)
        : [n] "i"(N)
        : "cc", "memory", "esi", "edi");
    r.cf = cf;
    r.zf = zf;
}

inline uint8_t peek(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(v) : "r"(seg), "r"(uint32_t(off)) : "memory");
    return v;
}

inline uint16_t peekw(uint16_t seg, uint16_t off) {
    return uint16_t(peek(seg, off) | peek(seg, uint16_t(off + 1)) << 8);
}

inline void poke(uint16_t seg, uint16_t off, uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%k2)" : : "r"(seg), "q"(v), "r"(uint32_t(off)) : "memory");
}

inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    poke(seg, off, uint8_t(v));
    poke(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

inline uint8_t inb(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

inline void outb(uint16_t port, uint8_t v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }

inline uint16_t resident_segment() {
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The BIOS data area.
constexpr uint16_t bda = 0x0040;
// The timer ticks since midnight (18.2 a second).
inline uint16_t ticks() { return peekw(bda, 0x6C); }

// CMOS register 0Fh, the shutdown code that the power-on entry reads.
inline void set_shutdown_code(uint8_t code) {
    outb(0x70, 0x0F);
    outb(0x71, code);
}

}  // namespace bootdisk
