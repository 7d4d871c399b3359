#include "bootdisk/test_link.h"

#include "bootdisk/bios.h"
#include "bootdisk/link_protocol.h"
#include "bootdisk/serial.h"

// Read by the INT 16h stub.
extern "C" uint8_t test_mode_on;
uint8_t test_mode_on = 0;

namespace bootdisk {

using namespace bootlink;

namespace {
void put_number(int n) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) serial_put(uint8_t(digits[--count]));
}

char start_choice = 0;
char start_tail[longest_tail + 1];

// The menu key, the tail, CR after 'P': the host picks the program for a
// person (the menu looks the key up). A tail longer than the menu's line
// is cut there.
void read_start() {
    uint8_t byte;
    if (!serial_get(byte, probe_ticks)) return;
    start_choice = char(byte);
    int n = 0;
    while (serial_get(byte, probe_ticks) && byte != pick_end)
        if (n < longest_tail) start_tail[n++] = char(byte);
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
    if (!serial_get(byte, probe_ticks)) return;
    if (byte == ack) test_mode_on = 1;
    if (byte == pick) read_start();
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
    serial_put(line_end);
}

void link_screen() {
    uint8_t mode = peek(bda, bda_video_mode);
    uint8_t col = peek(bda, bda_cursor_col), row = peek(bda, bda_cursor_row);
    serial_text(word_screen);
    serial_put(' ');
    put_number(mode);
    serial_put(' ');
    put_number(row);
    serial_put(' ');
    put_number(col);
    serial_put(line_end);
    const uint16_t text = mode == 7 ? 0xB000 : 0xB800;
    for (uint16_t i = 0; i < screen_bytes; ++i) serial_put(peek(text, i));
}

// The 64 registers as the BIOS and the programs left them (bit 7 of the
// index, the NMI mask, stays clear).
void link_cmos() {
    link_event(word_cmos);
    for (uint8_t reg = 0; reg < cmos_registers; ++reg) {
        outb(cmos_index, reg);
        serial_put(inb(cmos_data));
    }
}

LinkKey link_key() {
    for (;;) {
        link_event(word_key);
        uint8_t kind = 0, ascii = 0, scan = 0;
        serial_get(kind);
        serial_get(ascii);
        serial_get(scan);
        if (kind == answer_screen) {
            link_screen();
            continue;
        }
        if (kind == answer_cmos) {
            link_cmos();
            continue;
        }
        if (kind == answer_write_cmos) {
            // A register of the machine folder's CMOS, for an emulator that
            // loads none; the NMI bit stays clear.
            if (cmos_writable(ascii)) {
                outb(cmos_index, ascii);
                outb(cmos_data, scan);
            }
            continue;
        }
        LinkKey k;
        if (kind == answer_break) {
            k.ctrl_break = true;
            return k;
        }
        k.ascii = ascii;
        k.scan = scan;
        return k;
    }
}

}  // namespace bootdisk
