// The resident layer's start: its interrupt vectors, the test-mode probe
// and the menu; and the way back in at a restart.
#include <stdint.h>

#include "bootdisk/bios.h"
#include "bootdisk/console.h"
#include "bootdisk/fat12.h"
#include "bootdisk/link_protocol.h"
#include "bootdisk/menu.h"
#include "bootdisk/test_link.h"

extern "C" {
void int21_entry();
void int20_entry();
void int16_entry();
void int1b_entry();
extern uint16_t old_int16[2];
}

namespace bootdisk {

namespace {
void set_vector(uint8_t n, void (*handler)()) {
    pokew(0, uint16_t(n * 4), uint16_t(uintptr_t(handler)));
    pokew(0, uint16_t(n * 4 + 2), resident_segment());
}
}  // namespace

extern "C" [[noreturn]] void resident_main(uint32_t boot_drive) {
    set_shutdown_code(0x00);
    disk_init(uint8_t(boot_drive));
    old_int16[0] = peekw(0, 0x16 * 4);
    old_int16[1] = peekw(0, 0x16 * 4 + 2);
    asm volatile("cli");
    set_vector(0x21, int21_entry);
    set_vector(0x20, int20_entry);
    set_vector(0x1B, int1b_entry);
    set_vector(0x16, int16_entry);
    asm volatile("sti");
    link_probe();
    run_menu();
}

// The power-on entry called while a program ran (setup's restart): the
// test host gets the screen, then the machine restarts for real, with a
// plain shutdown code: by the keyboard controller's reset line, as from
// the reset switch (the Bochs BIOS does not come back from a second jump
// to its entry), else through the entry once more.
extern "C" [[noreturn]] void restart_main() {
    set_shutdown_code(0x00);
    if (link_on()) {
        link_event(bootlink::word_restart);
        link_screen();
        link_cmos();  // as the program left it, before the BIOS starts over
    }
    for (int wait = 0; wait < 0x4000 && (inb(0x64) & 0x02); ++wait) {
    }
    outb(0x64, 0xFE);
    for (uint16_t start = ticks(); uint16_t(ticks() - start) < 5;) {
    }
    asm volatile("ljmpw $0xF000, $0xE05B");
    __builtin_unreachable();
}

}  // namespace bootdisk
