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

// 0Ah's copy of the caller's buffer: capacity, count, characters, CR.
uint8_t line_copy[2 + 256];

// The resident's side of a DOS call: the caller's registers in the frame,
// 0Ah's buffer at DS:DX through line_copy, nothing traced.
struct FrameCall {
    struct Note {
        void dl(uint8_t) {}
        void al(uint8_t) {}
        void capacity(uint8_t) {}
        void count(uint8_t) {}
        void ret_al(uint8_t) {}
    };

    uint8_t ah() const { return bootdisk::ah(); }
    uint8_t al() const { return bootdisk::al(); }
    uint8_t dl() const { return bootdisk::dl(); }
    void set_ah(uint8_t v) { int_frame.eax = (int_frame.eax & 0xFFFF00FFu) | uint32_t(v) << 8; }
    void set_al(uint8_t v) { bootdisk::set_al(v); }
    uint8_t* line() {
        line_copy[0] = peek(int_frame.ds, uint16_t(int_frame.edx));
        line_copy[1] = 0;
        return line_copy;
    }
    // The count, the characters and the CR go back to the caller's buffer.
    void line_done(uint8_t* filled) {
        if (filled[0] == 0) return;
        const uint16_t seg = int_frame.ds, off = uint16_t(int_frame.edx);
        for (int i = 1; i < 2 + filled[1] + 1; ++i) poke(seg, uint16_t(off + i), filled[i]);
    }
    [[noreturn]] void end(uint8_t code) { end_program(code); }
    Note note(uint8_t) { return {}; }
};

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
    case 0x21: {
        FrameCall call;
        console().call(call);
        break;
    }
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
