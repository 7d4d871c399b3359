// Running a program: loaded at offset 100h of its segment behind a minimal
// PSP with its command tail, started as DOS starts a .COM, and back here
// when it ends through DOS or by Ctrl-C/Ctrl-Break.
#pragma once
#include <stdint.h>

namespace bootdisk {

// The segment programs run in: 64K behind the resident's.
constexpr uint16_t program_segment = 0x2000;
// The largest .COM file: the segment less the PSP and 2K of stack.
constexpr uint16_t largest_program = 0xFFFF - 0x100 - 0x800;

enum class Outcome { ended, broken, not_found, too_large, read_error };

struct RunResult {
    Outcome outcome;
    uint8_t code;  // the return code of function 4Ch
};

// `file` is the 8.3 name on the diskette, `tail` the command tail.
RunResult run_program(const char* file, const char* tail);

bool program_running();
[[noreturn]] void end_program(uint8_t code);
// Ctrl-C/Ctrl-Break: the program ends; at the menu, the menu starts over.
[[noreturn]] void end_program_by_break();

}  // namespace bootdisk
