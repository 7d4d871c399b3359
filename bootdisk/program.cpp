#include "bootdisk/program.h"

#include "bootdisk/bios.h"
#include "bootdisk/console.h"
#include "bootdisk/context.h"
#include "bootdisk/fat12.h"
#include "bootdisk/link_protocol.h"
#include "bootdisk/menu.h"
#include "bootdisk/test_link.h"

namespace bootdisk {

namespace {
Context program_context;
bool running = false;
// context_jump values: 1 + return code, or `by_break`.
constexpr int by_break = 0x100 + 1;

void clear_psp(uint16_t seg) {
    for (uint16_t i = 0; i < 0x100; ++i) poke(seg, i, 0);
}

// What a program may look at: INT 20h at 0, the top of memory at 2, the
// INT 21h entry at 50h, blank FCBs at 5Ch and 6Ch, the tail at 80h.
void build_psp(uint16_t seg, const char* tail) {
    clear_psp(seg);
    poke(seg, 0x00, 0xCD);
    poke(seg, 0x01, 0x20);
    BiosRegs memory;
    bios<0x12>(memory);  // KB of base memory
    pokew(seg, 0x02, uint16_t(memory.ax * 64));
    poke(seg, 0x50, 0xCD);
    poke(seg, 0x51, 0x21);
    poke(seg, 0x52, 0xCB);
    for (uint16_t i = 0; i < 11; ++i) {
        poke(seg, uint16_t(0x5D + i), ' ');
        poke(seg, uint16_t(0x6D + i), ' ');
    }
    uint16_t n = 0;
    while (tail[n] && n < 126) {
        poke(seg, uint16_t(0x81 + n), uint8_t(tail[n]));
        ++n;
    }
    poke(seg, 0x80, uint8_t(n));
    poke(seg, uint16_t(0x81 + n), 0x0D);
}

// While a program runs, a jump to the power-on entry comes back to us
// first (shutdown code 0Ah, the AT's way back from protected mode), so the
// test mode can send the screen before the machine restarts for real.
void arm_restart() {
    uint32_t entry = uint32_t(uintptr_t(&restart_entry));
    pokew(bda, bda_reset_vector, uint16_t(entry));
    pokew(bda, uint16_t(bda_reset_vector + 2), resident_segment());
    set_shutdown_code(0x0A);
}
}  // namespace

bool program_running() { return running; }

RunResult run_program(const char* file, const char* tail) {
    uint16_t size = 0;
    switch (load_file(file, program_segment, 0x100, largest_program, size)) {
    case LoadResult::loaded:
        break;
    case LoadResult::not_found:
        return {Outcome::not_found, 0};
    case LoadResult::too_large:
        return {Outcome::too_large, 0};
    case LoadResult::read_error:
        return {Outcome::read_error, 0};
    }
    build_psp(program_segment, tail);
    console().reset();
    ConsoleIo().flush_keys();
    if (link_on()) link_event(bootlink::word_run, file);
    int back = context_save(&program_context);
    if (back == 0) {
        running = true;
        arm_restart();
        enter_program(program_segment);
    }
    running = false;
    set_shutdown_code(0x00);
    if (back == by_break) return {Outcome::broken, 0};
    return {Outcome::ended, uint8_t(back - 1)};
}

void end_program(uint8_t code) { context_jump(&program_context, 1 + code); }

void end_program_by_break() {
    if (running) context_jump(&program_context, by_break);
    menu_restart();
}

}  // namespace bootdisk
