// A small .COM that exercises the boot diskette's DOS layer: each key read
// through function 08h picks an action, so a key script tests one call at
// a time.
#include <stdint.h>

namespace {

uint8_t dos(uint8_t ah, uint8_t al = 0, uint16_t dx = 0) {
    uint16_t ax = uint16_t(ah << 8 | al);
    asm volatile("int $0x21" : "+a"(ax) : "d"(dx) : "memory", "cc");
    return uint8_t(ax);
}

void put(char c) { dos(0x02, 0, uint8_t(c)); }
void text(const char* s) {
    while (*s) put(*s++);
}
void hex(uint16_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) put("0123456789ABCDEF"[v >> (4 * i) & 0xF]);
}

uint8_t line[2 + 20];

// A byte of the PSP, which sits below the program in its segment.
uint8_t psp(uint16_t off) {
    uint8_t v;
    asm volatile("movb (%k1), %0" : "=q"(v) : "r"(uint32_t(off)) : "memory");
    return v;
}

}  // namespace

extern "C" uint8_t probe_main() {
    text("probe tail=[");
    uint8_t n = psp(0x80);
    for (uint8_t i = 0; i < n; ++i) put(char(psp(uint16_t(0x81 + i))));
    text("]\r\n");
    for (;;) {
        uint8_t k = dos(0x08);
        switch (k) {
        case 'l':
            line[0] = 20;
            dos(0x0A, 0, uint16_t(uintptr_t(line)));
            text("\nline=[");
            for (uint8_t i = 0; i < line[1]; ++i) put(char(line[2 + i]));
            text("]\r\n");
            break;
        case 'k': {
            uint16_t ax = 0;
            asm volatile("int $0x16" : "+a"(ax) : : "cc");
            text("bios=");
            hex(ax, 4);
            text("\r\n");
            break;
        }
        case 's':
            text("status=");
            hex(dos(0x0B), 2);
            text("\r\n");
            break;
        case 'f':
            text("flush=");
            hex(dos(0x0C, 0x08), 2);
            text("\r\n");
            break;
        case 'r':
            asm volatile("ljmpw $0xF000, $0xE05B");
            break;
        case 'x':
            return 7;
        case 'q':
            asm volatile("movw $0xFFFE, %%sp\n\tretw" : : : "memory");  // back through PSP:0000h
            break;
        default:
            text("key=");
            hex(k, 2);
            text("\r\n");
            break;
        }
    }
}
