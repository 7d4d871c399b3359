// The start of a .COM program: DOS loads it at 100h of a segment that CS,
// DS, ES and SS all hold, with the stack at the segment's top. The start
// code keeps AL, checks that the stack has the room the program needs,
// clears the uninitialised data, runs the static constructors and calls
// the program with the command tail from the PSP at 80h.
#include <string_view>

#include "platform/dos/interrupt.h"
#include "platform/dos/session.h"
#include "platform/dos/start.h"

// The program's entry; the build names it (diskprep_main, ...).
int dos_program_main(std::string_view command_tail);

extern "C" {
extern char __bss_start[], __bss_end[];
using Constructor = void (*)();
extern Constructor __init_array_start[], __init_array_end[];
[[noreturn]] void dos_start();
uint8_t dos_start_al_value;
}

asm(R"(
    .section .text.start, "ax"
    .code16gcc
    .globl _start
_start:
    cld
    movb %al, dos_start_al_value
    movw %sp, %ax
    cmpw $__stack_floor, %ax
    jb 1f
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll dos_start
1:  movb $0x09, %ah
    movw $no_room_message, %dx
    int $0x21
    movw $0x4C08, %ax
    int $0x21
no_room_message:
    .ascii "Not enough memory\r\n$"
    .text
)");

namespace platform::dos {

uint8_t start_al;

}  // namespace platform::dos

extern "C" void dos_start() {
    platform::dos::start_al = dos_start_al_value;
    platform::dos::session_begin();
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
    // The PSP's command tail: its length at 80h, the text from 81h.
    const uint8_t* psp;
    asm("movl $0x80, %0" : "=r"(psp));  // an address the compiler cannot see as an object
    const std::string_view tail(reinterpret_cast<const char*>(psp + 1), psp[0] > 127 ? 127 : psp[0]);
    platform::dos::exit_program(uint8_t(dos_program_main(tail)));
}
