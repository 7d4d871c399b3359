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

// The curses colour pair for a foreground (0-15 on a 16-colour terminal,
// 0-7 on an 8-colour one, where bold gives the bright half) on a
// background 0-7. An 8-colour terminal has 64 pairs and pair 0 is fixed
// (made grey on black, the PC's usual 07h), so the 64 combinations are
// laid out with grey on black at 0; a 16-colour one starts at pair 1.
int colour_pair(int fg, int bg, bool sixteen_colours);
inline constexpr int pairs_for_eight_colours = 64;
inline constexpr int pairs_for_sixteen_colours = 1 + 16 * 8;

}  // namespace host
