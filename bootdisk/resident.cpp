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

// Printer 0 initialized (17h function 01h) when its status shows a
// time-out before anything was sent: a port that the BIOS left as it came
// out of reset (QEMU's under SeaBIOS reads 91h until then), where an AT's
// power-on test leaves it initialized and the programs' first status call
// would find the printer "not attached".
void ready_printer() {
    constexpr uint16_t printer_ports = 0x08;
    constexpr uint8_t time_out = 0x01;
    if (peekw(bda, printer_ports) == 0) return;
    BiosRegs status;
    status.ax = 0x0200;
    bios<0x17>(status);
    if (!(status.ah() & time_out)) return;
    BiosRegs init;
    init.ax = 0x0100;
    bios<0x17>(init);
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
    ready_printer();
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
