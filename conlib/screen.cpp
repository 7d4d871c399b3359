// Screen output: BIOS video on page 0 and DOS character output.
#include "conlib/screen.h"

#include "platform/bios.h"
#include "platform/dos.h"

namespace conlib {

namespace {

constexpr uint8_t page0 = 0;

void video(platform::Regs& r) { platform::int10(r); }

}  // namespace

void set_cursor(uint8_t row, uint8_t col) {
    platform::Regs r;
    r.ah = 0x02;
    r.bh = page0;
    r.dh = row;
    r.dl = col;
    video(r);
}

CursorInfo get_cursor() {
    platform::Regs r;
    r.ah = 0x03;
    r.bh = page0;
    video(r);
    return {r.dh, r.dl, r.ch, r.cl};
}

ScreenChar read_screen_char() {
    platform::Regs r;
    r.ah = 0x08;
    r.bh = page0;
    video(r);
    return {r.al, r.ah};
}

void set_text_mode() {
    platform::Regs r;
    r.ah = 0x0F;
    video(r);
    if (r.al == 7) return;  // monochrome text stays as it is
    platform::Regs set;
    set.ah = 0x00;
    set.al = 2;  // 80 x 25 text; the BIOS clears the screen
    video(set);
}

void clear_screen() {
    // The window reaches one row and one column past the screen; the BIOS
    // limits it, so every cell is blanked.
#ifdef CONLIB_SETUP
    scroll_window(0, 0, 25, 80, 0);
#else
    scroll_window(0, 0, 25, 80, 0, normal_attr);
#endif
    set_cursor(0, 0);
}

#ifdef CONLIB_SETUP
void scroll_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines) {
    const uint8_t attr = normal_attr;
#else
void scroll_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t attr) {
#endif
    platform::Regs r;
    r.ah = 0x06;
    r.al = lines;
    r.bh = attr;
    r.ch = top;
    r.cl = left;
    r.dh = bottom;
    r.dl = right;
    video(r);
}

void put_char_attr(uint8_t ch, uint8_t attr) {
    platform::Regs r;
    r.ah = 0x09;
    r.al = ch;
    r.bh = page0;
    r.bl = attr;
    r.set_cx(1);
    video(r);
}

void put_char(uint8_t ch) {
    platform::Regs r;
    r.ah = 0x0A;
    r.al = ch;
    r.bh = page0;
    r.set_cx(1);
    video(r);
}

void advance_cursor() {
    CursorInfo at = get_cursor();
    unsigned col = at.col + 1u;
    uint8_t row = at.row;
    if (col >= 80) {  // next row; nothing scrolls
        col = 0;
        ++row;
    }
    set_cursor(row, uint8_t(col));
}

void erase_char_at(uint8_t row, uint8_t col) {
    set_cursor(row, col);
    put_char(' ');
}

void dos_put_char(uint8_t ch) {
    platform::Regs r;
    r.ah = 0x02;
    r.dl = ch;
    platform::int21(r);
}

const char* print_string(const char* text) {
    while (*text != '\0') dos_put_char(uint8_t(*text++));
    return text + 1;
}

const char* print_string_attr(const char* text, uint8_t attr) {
    for (; *text != '\0'; ++text) {
        const uint8_t ch = uint8_t(*text);
        if (ch == '\r') {
            CursorInfo at = get_cursor();
            set_cursor(at.row, 0);
        } else if (ch == '\n') {
            CursorInfo at = get_cursor();  // one row down, same column, no scroll
            set_cursor(uint8_t(at.row + 1), at.col);
        } else {
            put_char_attr(ch, attr);
            advance_cursor();
        }
    }
    return text + 1;
}

void print_decimal(uint16_t number) {
    uint8_t digits[5];
    int n = 0;
    do {
        digits[n++] = uint8_t(number % 10);
        number = uint16_t(number / 10);
    } while (number != 0);
    while (n > 0) dos_put_char(uint8_t(0x30 + digits[--n]));
}

}  // namespace conlib
