// A saved place to come back to (a setjmp of our own): the resident's
// registers and stack. context_jump restores the resident's segments too,
// so it may be called from any interrupt handler of the resident.
#pragma once
#include <stdint.h>

namespace bootdisk {

struct Context {
    uint32_t ebx, esi, edi, ebp, esp, eip;
};

extern "C" {
// 0 when saved; the value given to context_jump when come back to.
__attribute__((returns_twice)) int context_save(Context* context);
[[noreturn]] void context_jump(Context* context, int value);
// Starts the .COM at seg:0100h with SS:SP = seg:FFFEh (a zero word on top).
[[noreturn]] void enter_program(uint32_t seg);
// The power-on entry comes here through 0040:0067h (shutdown code 0Ah).
void restart_entry();
}

}  // namespace bootdisk
