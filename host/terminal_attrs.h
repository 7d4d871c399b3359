// A text-mode attribute byte as the terminal shows it.
#pragma once
#include <cstdint>

namespace host {

struct TerminalLook {
    int fg;           // 0-15, the PC's 16-colour palette index
    int bg;           // 0-7
    bool blink;
    bool underline;   // mono: foreground 1
    bool bold;        // mono: bright
    bool reverse;     // mono: inverse video
};

// Colour modes: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
// Mode 7 (monochrome card): grey on black, bright with bit 3, underline
// for foreground 1, inverse for 70h, nothing shown for 00h and 80h.
TerminalLook look_of(uint8_t attr, bool mono);

// The PC palette index (0-15) to the curses colour number (0-7 plus
// bright 8-15), which orders blue and red the other way round.
int curses_colour(int pc_colour);

}  // namespace host
