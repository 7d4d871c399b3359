#include "probe/screen.h"

#include "platform/bios.h"

namespace probe {

using platform::Regs;

void set_cursor(uint8_t row, uint8_t col) {
    Regs r;
    r.ah = 0x02;
    r.dh = row;
    r.dl = col;
    platform::int10(r);
}

uint16_t cursor() {
    Regs r;
    r.ah = 0x03;
    platform::int10(r);
    return r.dx();
}

uint16_t cell_at(uint8_t row, uint8_t col) {
    const uint16_t saved = cursor();
    set_cursor(row, col);
    Regs r;
    r.ah = 0x08;
    platform::int10(r);
    set_cursor(uint8_t(saved >> 8), uint8_t(saved));
    return r.ax();
}

void write_cells(uint8_t ch, uint8_t attr, uint16_t count) {
    Regs r;
    r.ah = 0x09;
    r.al = ch;
    r.bl = attr;
    r.set_cx(count);
    platform::int10(r);
}

void clear_rows(uint8_t top, uint8_t bottom) {
    Regs r;
    r.ah = 0x06;
    r.al = 0;
    r.bh = 0x07;
    r.ch = top;
    r.cl = 0;
    r.dh = bottom;
    r.dl = 79;
    platform::int10(r);
}

}  // namespace probe
