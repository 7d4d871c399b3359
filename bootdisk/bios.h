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

// The BIOS data area and the words of it that the diskette reads.
constexpr uint16_t bda = 0x0040;
constexpr uint16_t bda_com1_base = 0x00;     // COM1's I/O address, 0: none
constexpr uint16_t bda_video_mode = 0x49;
constexpr uint16_t bda_cursor_col = 0x50;    // page 0's cursor: column,
constexpr uint16_t bda_cursor_row = 0x51;    // then row
constexpr uint16_t bda_reset_vector = 0x67;  // offset, then segment: where the shutdown code sends the BIOS
constexpr uint16_t bda_ticks = 0x6C;

// The CMOS's index and data ports.
constexpr uint16_t cmos_index = 0x70, cmos_data = 0x71;

// The timer ticks since midnight (18.2 a second).
inline uint16_t ticks() { return peekw(bda, bda_ticks); }

// CMOS register 0Fh, the shutdown code that the power-on entry reads.
inline void set_shutdown_code(uint8_t code) {
    outb(cmos_index, 0x0F);
    outb(cmos_data, code);
}

}  // namespace bootdisk
