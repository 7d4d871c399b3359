// The test mode over COM1. At start the resident sends ENQ (05h); a host
// that answers ACK (06h) within a second turns the mode on. Then every
// keystroke a program or the menu asks for is asked of the host, and the
// screen goes out at the host's request, at a program's end and at a
// restart. Lines from the diskette:
//   KEY                  a keystroke is wanted; the host answers 3 bytes:
//                        'k' ASCII scan (a key), 'b' 0 0 (Ctrl-Break),
//                        's' 0 0 (send the screen, then ask again),
//                        'c' 0 0 (send the CMOS, then ask again),
//                        'w' register value (write a CMOS register,
//                        0Eh-3Fh but the century in 32h and 37h, then
//                        ask again)
//   RUN NAME             a program starts
//   END CODE | BREAK     a program ended (function 4Ch, or Ctrl-C/Break);
//   RESTART              the power-on entry was called; a screen and the
//                        CMOS follow
//   ERROR TEXT           the menu could not start a program
//   SCREEN MODE ROW COL  then the 4000 bytes of text page 0
//   CMOS                 then registers 00h-3Fh
#pragma once
#include <stdint.h>

namespace bootdisk {

struct LinkKey {
    uint8_t ascii = 0, scan = 0;
    bool ctrl_break = false;
};

// Probes COM1 and turns the mode on when a host answers ACK. A host that
// answers 'P', a menu key ('1'-'3'), a command tail and CR instead starts
// that program for a person: the test mode stays off.
void link_probe();
// At the menu: an ACK that came after the probe's second (a host slow to
// answer) turns the mode on after all.
bool link_late_ack();
// The program the host picked (0: none, or taken already) and its tail.
char link_start_choice(const char*& tail);
bool link_on();
LinkKey link_key();
// An event line; `number` follows the word when it is 0 or more.
void link_event(const char* word, const char* text = nullptr, int number = -1);
void link_screen();
void link_cmos();

}  // namespace bootdisk
