// The test mode over COM1, the diskette's end of it; the protocol is
// bootdisk/link_protocol.h.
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
