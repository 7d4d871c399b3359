// The resident's interrupt handlers: INT 21h (the DOS functions the
// programs use), INT 20h, and INT 16h's key functions in the test mode.
#include <stdint.h>

#include "bootdisk/bios.h"
#include "bootdisk/console.h"
#include "bootdisk/program.h"

namespace bootdisk {

// The caller's registers as the entry stub pushed them, lowest first.
struct Frame {
    uint16_t gs, fs, es, ds;
    uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    uint16_t vector;
    uint16_t ip, cs, flags;
};
static_assert(sizeof(Frame) == 48, "the entry stub's frame");

extern "C" Frame int_frame;
Frame int_frame;

namespace {
constexpr uint16_t zero = 0x0040;  // ZF in FLAGS

uint8_t ah() { return uint8_t(int_frame.eax >> 8); }
uint8_t al() { return uint8_t(int_frame.eax); }
void set_al(uint8_t v) { int_frame.eax = (int_frame.eax & 0xFFFFFF00u) | v; }
void set_ax(uint16_t v) { int_frame.eax = (int_frame.eax & 0xFFFF0000u) | v; }
uint8_t dl() { return uint8_t(int_frame.edx); }

// Function 0Ah on the caller's buffer at DS:DX, through a copy here.
void buffered_input() {
    const uint16_t seg = int_frame.ds, off = uint16_t(int_frame.edx);
    uint8_t line[2 + 256];
    line[0] = peek(seg, off);
    line[1] = 0;
    console().buffered_input(line);
    if (line[0] == 0) return;
    for (int i = 1; i < 2 + line[1] + 1; ++i) poke(seg, uint16_t(off + i), line[i]);
}

void dos_function(uint8_t function) {
    Console& c = console();
    switch (function) {
    case 0x01:
        set_al(c.read_char(true));
        c.put_char(al());
        break;
    case 0x02:
        c.check_break_waiting();
        c.put_char(dl());
        set_al(dl());
        break;
    case 0x06:
        set_al(c.direct_io(dl()));
        break;
    case 0x07:
    case 0x08:
        set_al(c.read_char(function == 0x08));
        break;
    case 0x0A:
        buffered_input();
        break;
    case 0x0B:
        set_al(c.input_waiting(true) ? 0xFF : 0x00);
        break;
    case 0x0C: {
        c.flush();
        uint8_t then = al();
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) dos_function(then);
        break;
    }
    case 0x4C:
        end_program(al());
    default:
        break;
    }
}

// INT 16h in the test mode: the entry stub passes only 00h, 01h, 10h and
// 11h here; a script key is never waiting before it is asked for.
void key_function() {
    if (ah() == 0x00 || ah() == 0x10) {
        set_ax(bios_key_word());
    } else {
        int_frame.flags |= zero;
    }
}
}  // namespace

extern "C" void int_dispatch() {
    switch (int_frame.vector) {
    case 0x21:
        dos_function(ah());
        break;
    case 0x20:
        end_program(0);
    case 0x16:
        key_function();
        break;
    default:
        break;
    }
}

}  // namespace bootdisk
