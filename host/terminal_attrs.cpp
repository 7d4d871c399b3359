#include "host/terminal_attrs.h"

namespace host {

TerminalLook look_of(uint8_t attr, bool mono) {
    TerminalLook look{};
    look.blink = attr & 0x80;
    if (!mono) {
        look.fg = attr & 0x0F;
        look.bg = attr >> 4 & 0x07;
        return look;
    }
    int fg = attr & 0x07, bg = attr >> 4 & 0x07;
    look.bold = attr & 0x08;
    if (bg == 7 && fg == 0) {
        look.fg = 7;  // inverse: grey on black, shown reversed
        look.reverse = true;
    } else if (fg == 0) {
        look.fg = 0;  // a blank cell: black on black
        look.bg = 0;
    } else {
        look.fg = look.bold ? 15 : 7;
        look.bg = 0;
        look.underline = fg == 1;
    }
    return look;
}

int curses_colour(int pc_colour) {
    // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey.
    // curses: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[pc_colour & 7] + (pc_colour & 8);
}

int colour_pair(int fg, int bg, bool sixteen_colours) {
    if (sixteen_colours) return 1 + fg * 8 + bg;
    return (fg * 8 + bg) ^ (7 * 8);  // grey on black (7, 0) swaps places with black on black
}

}  // namespace host
