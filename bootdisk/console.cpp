/*
 * Gives the DOS console rules a screen through INT 10h and keys through INT 16h or the COM1 link.
 * Text from put_text passes through the one shared rules object, which is built over ConsoleIo.
 * With the link on, read_key takes its key from the link and peek_key reports none. break_flag
 * carries a Ctrl-Break from interrupt code to these methods; flushing the keys, or reading the
 * break key from the BIOS, clears it.
 */
#include "bootdisk/console.h"

#include "bootdisk/bios.h"
#include "bootdisk/program.h"
#include "bootdisk/test_link.h"

namespace bootdisk {

volatile uint8_t break_flag = 0;

namespace {
ConsoleIo io;
Console rules(io);

BiosRegs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    BiosRegs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    bios<0x10>(r);
    return r;
}

uint16_t cursor_word() { return video(0x0300).dx; }
}  // namespace

Console& console() { return rules; }

void put_text(const char* text) {
    while (*text) rules.put_char(uint8_t(*text++));
}

int ConsoleIo::cursor_row() { return cursor_word() >> 8; }
int ConsoleIo::cursor_col() { return cursor_word() & 0xFF; }
void ConsoleIo::set_cursor(int row, int col) { video(0x0200, 0, 0, uint16_t(row << 8 | (col & 0xFF))); }

uint8_t ConsoleIo::attr_at(int row, int col) {
    // INT 10h function 08h reads at the cursor, so the cursor is moved there and then put back.
    uint16_t saved = cursor_word();
    set_cursor(row, col);
    uint8_t attr = video(0x0800).ah();
    video(0x0200, 0, 0, saved);
    return attr;
}

void ConsoleIo::put_char_at(int row, int col, uint8_t ch) {
    uint16_t saved = cursor_word();
    set_cursor(row, col);
    // Function 0Ah writes the character and keeps the attribute already in the cell.
    video(uint16_t(0x0A00 | ch), 0, 1);
    video(0x0200, 0, 0, saved);
}

// The window is the whole 80x25 screen, 0,0 to 18h,4Fh; a count of 0 blanks it.
void ConsoleIo::scroll_up(int lines, uint8_t attr) { video(uint16_t(0x0600 | (lines & 0xFF)), uint16_t(attr << 8), 0, 0x184F); }

void ConsoleIo::beep() { video(0x0E07); }

namespace {
Key from_word(uint16_t word) {
    Key k;
    k.ascii = uint8_t(word);
    k.scan = uint8_t(word >> 8);
    k.ctrl_break = word == 0;  // the BIOS's word for Ctrl-Break
    return k;
}
}  // namespace

Key ConsoleIo::read_key() {
    if (link_on()) {
        LinkKey l = link_key();
        Key k;
        k.ascii = l.ascii;
        k.scan = l.scan;
        k.ctrl_break = l.ctrl_break;
        return k;
    }
    // At the menu the keyboard and COM1 are watched both, for a test host
    // whose answer came late; HLT waits for the next interrupt between looks.
    while (!program_running()) {
        Key k;
        if (peek_key(k)) break;
        if (link_late_ack()) return read_key();
        // STI takes effect after the next instruction, so no interrupt can slip in between it and
        // HLT.
        asm volatile("sti\n\thlt");
    }
    BiosRegs r;
    bios<0x16>(r);
    Key k = from_word(r.ax);
    // The break is handed over as this key; a flag left set would report it a second time.
    if (k.ctrl_break) break_flag = 0;
    return k;
}

bool ConsoleIo::peek_key(Key& k) {
    if (link_on()) return false;  // script keys are typed only when asked for
    BiosRegs r;
    r.ax = 0x0100;
    bios<0x16>(r);
    if (r.zf) return false;
    k = from_word(r.ax);
    return true;
}

bool ConsoleIo::key_pending() {
    Key k;
    return peek_key(k);
}

bool ConsoleIo::break_waiting() { return break_flag != 0; }

void ConsoleIo::flush_keys() {
    Key k;
    while (peek_key(k)) drop_key();
    break_flag = 0;
}

void ConsoleIo::drop_key() {
    if (link_on()) return;
    BiosRegs r;
    // AX is 0, function 00h, which waits when no key is there, so peek first.
    bios<0x16>(r);
}

void ConsoleIo::end_by_break() { end_program_by_break(); }

uint16_t bios_key_word() {
    LinkKey l = link_key();
    if (l.ctrl_break) {
        break_flag = 1;  // DOS's next look ends the program
        return 0;
    }
    return uint16_t(l.scan << 8 | l.ascii);
}

}  // namespace bootdisk
