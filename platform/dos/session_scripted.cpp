// The test copy's run: keys from a script, one keystroke each time the
// program (or DOS on its behalf) asks the BIOS for one, and the screen
// recorded at each snapshot of the script and at the end.
//
// The keys reach the program through the machine's own BIOS and DOS: a
// handler in front of INT 16h stores the next script key in the BIOS
// keyboard buffer with function 05h just before function 00h or 10h takes
// it, so nothing waits in the buffer before the program asks, and DOS's
// echo, editing and Ctrl-C handling are the machine's. A run that ends
// inside an interrupt (the keys ran out, Ctrl-C, the restart) writes its
// end record and stops there; the runner ends the emulator.
#include "platform/bios.h"
#include "platform/encodings.h"
#include "platform/ports.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/script_link.h"
#include "platform/dos/session.h"

extern "C" {
extern char __bss_end[], __stack_need[];
uint32_t script_old_int16;  // offset in the low word, segment in the high
uint16_t script_saved_ss;
uint32_t script_saved_esp;
alignas(4) uint8_t script_stack[1024];
void script_int16();
void script_int23();
void script_key_wanted();
void script_break();
}

// INT 16h: functions 00h and 10h first take a script key into the BIOS
// buffer, on a stack of their own in the program's segment (DOS may call
// with its own stack, and the compiled code needs SS = DS).
asm(R"(
    .text
    .globl script_int16
script_int16:
    cmpb $0x00, %ah
    je 1f
    cmpb $0x10, %ah
    je 1f
    ljmpw *%cs:script_old_int16
1:  pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, script_saved_ss
    movl %esp, script_saved_esp
    movw %ax, %ss
    movl $script_stack + 1024, %esp
    cld
    calll script_key_wanted
    movw script_saved_ss, %ss
    movl script_saved_esp, %esp
    popw %es
    popw %ds
    popal
    ljmpw *%cs:script_old_int16

    .globl script_int23
script_int23:
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $script_stack + 1024, %esp
    cld
    calll script_break
)");

namespace platform::dos {

namespace {

uint16_t get_vector(uint8_t n, uint16_t& segment) {
    IntRegs r;
    r.ax = uint16_t(0x3500 | n);
    intr<0x21>(r);
    segment = r.es;
    return r.bx;
}

void set_vector(uint8_t n, uint16_t segment, uint16_t offset) {
    IntRegs r;
    r.ax = uint16_t(0x2500 | n);
    r.dx = offset;
    // DS:DX is the handler; DS is the program's segment for our own handlers.
    if (segment == own_segment()) {
        intr<0x21>(r);
        return;
    }
    asm volatile(
        "pushw %%ds\n\t"
        "movw %[seg], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(r.ax), "d"(r.dx), [seg] "r"(segment)
        : "memory");
}

bool hooked = false;

void unhook() {
    if (!hooked) return;
    set_vector(0x16, uint16_t(script_old_int16 >> 16), uint16_t(script_old_int16));
    hooked = false;
}

// The free stack, painted at the start: the stack in use is what lies
// above the lowest byte that no longer holds the paint.
constexpr uint8_t stack_paint = 0xA5;

void paint_stack() {
    uint8_t* const top = reinterpret_cast<uint8_t*>(__builtin_frame_address(0)) - 64;
    for (uint8_t* p = reinterpret_cast<uint8_t*>(__bss_end); p < top; ++p) *p = stack_paint;
}

uint16_t stack_used() {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(__bss_end);
    while (offset_of(p) < 0xFFFE && *p == stack_paint) ++p;
    return uint16_t(0x10000 - offset_of(p));
}

void write_screen(char kind, End how, uint8_t code) {
    Regs r;
    r.ah = 0x0F;
    int10(r);
    const uint8_t mode = uint8_t(r.al & 0x7F);
    r = Regs{};
    r.ah = 0x03;
    int10(r);
    const uint16_t used = stack_used();
    const uint16_t need = offset_of(__stack_need);
    uint8_t header[screen_header_size] = {uint8_t(kind), mode, r.dh, r.dl, uint8_t(how), code,
                                          uint8_t(used), uint8_t(used >> 8), uint8_t(need), uint8_t(need >> 8)};
    link_begin_record();
    link_write(header, sizeof header);
    const uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
    uint8_t row[160];
    for (uint16_t y = 0; y < 25; ++y) {
        for (uint16_t i = 0; i < 160; ++i) row[i] = read_far_byte(segment, uint16_t(y * 160 + i));
        link_write(row, sizeof row);
    }
    link_end_record();
}

[[noreturn]] void stop() {
    for (;;) asm volatile("sti\n\thlt");
}

[[noreturn]] void end_inside(End how, uint8_t code) {
    write_screen('E', how, code);
    unhook();
    stop();
}

bool key_waiting() {
    const uint16_t head = uint16_t(read_far_byte(0x40, 0x1A) | read_far_byte(0x40, 0x1B) << 8);
    const uint16_t tail = uint16_t(read_far_byte(0x40, 0x1C) | read_far_byte(0x40, 0x1D) << 8);
    return head != tail;
}

// Sets the clock from a 'T' record: the real-time clock through INT 1Ah
// (functions 05h and 03h, in BCD), and DOS's date and time.
void set_clock(const uint8_t (&t)[script_record_size]) {
    const uint16_t year = uint16_t(t[1] | t[2] << 8);
    IntRegs c;
    c.ax = 0x0500;
    c.cx = uint16_t(to_bcd(year / 100) << 8 | to_bcd(year % 100));
    c.dx = uint16_t(to_bcd(t[3]) << 8 | to_bcd(t[4]));
    intr<0x1A>(c);
    c = IntRegs{};
    c.ax = 0x0300;
    c.cx = uint16_t(to_bcd(t[5]) << 8 | to_bcd(t[6]));
    c.dx = uint16_t(to_bcd(t[7]) << 8);
    intr<0x1A>(c);
    IntRegs r;
    r.ax = 0x2B00;
    r.cx = year;
    r.dx = uint16_t(t[3] << 8 | t[4]);
    intr<0x21>(r);
    r = IntRegs{};
    r.ax = 0x2D00;
    r.cx = uint16_t(t[5] << 8 | t[6]);
    r.dx = uint16_t(t[7] << 8);
    intr<0x21>(r);
}

uint8_t pending[script_record_size];
bool have_pending = false;

}  // namespace

void session_begin() {
    paint_stack();
    link_open();
    // Records at the head of the script that belong to the start: the
    // folder's CMOS and clock.
    while (link_read_script(pending)) {
        if (pending[0] == 'T') {
            set_clock(pending);
        } else if (pending[0] == 'M') {
            port_out(cmos::select_port, pending[1]);
            io_delay();
            port_out(cmos::data_port, pending[2]);
        } else {
            have_pending = true;
            break;
        }
    }
    uint16_t segment;
    const uint16_t offset = get_vector(0x16, segment);
    script_old_int16 = uint32_t(segment) << 16 | offset;
    set_vector(0x16, own_segment(), offset_of(reinterpret_cast<const void*>(&script_int16)));
    set_vector(0x23, own_segment(), offset_of(reinterpret_cast<const void*>(&script_int23)));
    hooked = true;
}

void session_exit(uint8_t code) {
    write_screen('E', End::exit, code);
    unhook();
}

void session_far_jump(uint16_t segment, uint16_t offset) {
    if (segment == 0xF000 && offset == 0xE05B) end_inside(End::restart, 0);
}

}  // namespace platform::dos

using namespace platform::dos;

extern "C" void script_key_wanted() {
    if (key_waiting()) return;
    for (;;) {
        uint8_t record[script_record_size];
        if (have_pending) {
            for (uint16_t i = 0; i < script_record_size; ++i) record[i] = pending[i];
            have_pending = false;
        } else if (!link_read_script(record)) {
            end_inside(End::keys_ran_out, 124);
        }
        if (record[0] == 'S') {
            write_screen('S', End{}, 0);
        } else if (record[0] == 'K') {
            IntRegs r;
            r.ax = 0x0500;
            r.cx = uint16_t(record[2] << 8 | record[1]);
            intr<0x16>(r);
            // Ctrl-Break: the keyboard interrupt of the BIOS stores 0000h
            // and calls INT 1Bh, where DOS notes the break.
            if (record[3] == 1) {
                IntRegs b;
                intr<0x1B>(b);
            }
            return;
        }
    }
}

// Ctrl-C or Ctrl-Break taken by DOS ends the run as the virtual AT ends it.
extern "C" void script_break() { end_inside(End::interrupted, 130); }
