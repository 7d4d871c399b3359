#include "bootdisk/test_link.h"

#include "bootdisk/bios.h"
#include "bootdisk/serial.h"

// Read by the INT 16h stub.
extern "C" uint8_t test_mode_on;
uint8_t test_mode_on = 0;

namespace bootdisk {

namespace {
constexpr uint8_t enq = 0x05, ack = 0x06;

void put_number(int n) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) serial_put(uint8_t(digits[--count]));
}
}  // namespace

namespace {
char start_choice = 0;
char start_tail[80];

// 'P', the menu key, the tail, CR: the host picks the program for a person.
void read_start() {
    uint8_t byte;
    if (!serial_get(byte, 19) || byte < '1' || byte > '3') return;
    start_choice = char(byte);
    int n = 0;
    while (serial_get(byte, 19) && byte != '\r' && n < int(sizeof start_tail) - 1) start_tail[n++] = char(byte);
    start_tail[n] = 0;
}
}  // namespace

void link_probe() {
    test_mode_on = 0;
    start_choice = 0;
    if (!serial_open()) return;
    uint8_t byte;
    while (serial_get(byte, 1)) {
    }  // stale bytes from before a restart
    serial_put(enq);
    if (!serial_get(byte, 19)) return;
    if (byte == ack) test_mode_on = 1;
    if (byte == 'P') read_start();
}

bool link_late_ack() {
    uint8_t byte;
    if (!serial_poll(byte) || byte != ack) return false;
    test_mode_on = 1;
    return true;
}

char link_start_choice(const char*& tail) {
    const char choice = start_choice;
    start_choice = 0;  // once: the menu comes back after the program
    tail = start_tail;
    return choice;
}

bool link_on() { return test_mode_on != 0; }

void link_event(const char* word, const char* text, int number) {
    serial_text(word);
    if (text) {
        serial_put(' ');
        serial_text(text);
    }
    if (number >= 0) {
        serial_put(' ');
        put_number(number);
    }
    serial_put('\n');
}

void link_screen() {
    uint8_t mode = peek(bda, 0x49);
    uint8_t col = peek(bda, 0x50), row = peek(bda, 0x51);
    serial_text("SCREEN ");
    put_number(mode);
    serial_put(' ');
    put_number(row);
    serial_put(' ');
    put_number(col);
    serial_put('\n');
    const uint16_t text = mode == 7 ? 0xB000 : 0xB800;
    for (uint16_t i = 0; i < 4000; ++i) serial_put(peek(text, i));
}

// The 64 registers as the BIOS and the programs left them (bit 7 of the
// index, the NMI mask, stays clear).
void link_cmos() {
    serial_text("CMOS\n");
    for (uint8_t reg = 0; reg < 64; ++reg) {
        outb(0x70, reg);
        serial_put(inb(0x71));
    }
}

LinkKey link_key() {
    for (;;) {
        serial_text("KEY\n");
        uint8_t kind = 0, ascii = 0, scan = 0;
        serial_get(kind);
        serial_get(ascii);
        serial_get(scan);
        if (kind == 's') {
            link_screen();
            continue;
        }
        if (kind == 'c') {
            link_cmos();
            continue;
        }
        if (kind == 'w') {
            // A register of the machine folder's CMOS, for an emulator that
            // loads none; the clock's registers and the century (32h, and
            // 37h, which some clocks take for it) stay the machine's, and
            // so does the NMI bit.
            if (ascii >= 0x0E && ascii < 0x40 && ascii != 0x32 && ascii != 0x37) {
                outb(0x70, ascii);
                outb(0x71, scan);
            }
            continue;
        }
        LinkKey k;
        if (kind == 'b') {
            k.ctrl_break = true;
            return k;
        }
        k.ascii = ascii;
        k.scan = scan;
        return k;
    }
}

}  // namespace bootdisk
