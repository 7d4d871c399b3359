// The boot diskette's test mode over COM1 (115200 baud, 8N1), for both
// ends: the diskette's resident layer and pcmachine's link. Freestanding:
// nothing here beyond <stdint.h>.
//
// At start the diskette sends ENQ; an ACK within `probe_ticks` turns the
// test mode on (an ACK that comes later, while the menu waits for a key,
// still does). A host may answer 'P', a menu key, a command tail and CR
// instead: that program starts at once for a person, the test mode off.
//
// In the test mode every keystroke that the menu or a program asks for is
// asked of the host, and the diskette sends lines ending in LF:
//   KEY                  a keystroke is wanted; the host answers with three
//                        bytes (Answer, then two)
//   RUN FILE             a program starts
//   END CODE             it ended through function 4Ch or INT 20h; a
//                        screen follows
//   BREAK                it ended by Ctrl-C or Ctrl-Break; a screen follows
//   RESTART              it jumped to the power-on entry; a screen and the
//                        CMOS follow, then the machine starts again
//   ERROR FILE           the menu could not start the program
//   SCREEN MODE ROW COL  then the `screen_bytes` of text page 0
//   CMOS                 then registers 00h-3Fh
#pragma once
#include <stdint.h>

namespace bootlink {

constexpr uint8_t enq = 0x05, ack = 0x06;
// The probe's answer that starts a program for a person, and its end.
constexpr uint8_t pick = 'P', pick_end = '\r';
// How long the probe waits for its answer, in timer ticks (a second).
constexpr uint16_t probe_ticks = 19;

// The first byte of the host's answer to KEY.
enum Answer : uint8_t {
    answer_key = 'k',         // ASCII, scan: a keystroke
    answer_break = 'b',       // 0, 0: Ctrl-Break
    answer_screen = 's',      // 0, 0: send the screen, then KEY again
    answer_cmos = 'c',        // 0, 0: send the CMOS, then KEY again
    answer_write_cmos = 'w',  // register, value: write it, then KEY again
};
constexpr int answer_size = 3;

// The words that begin the diskette's lines.
constexpr const char* word_key = "KEY";
constexpr const char* word_run = "RUN";
constexpr const char* word_end = "END";
constexpr const char* word_break = "BREAK";
constexpr const char* word_restart = "RESTART";
constexpr const char* word_error = "ERROR";
constexpr const char* word_screen = "SCREEN";
constexpr const char* word_cmos = "CMOS";
constexpr uint8_t line_end = '\n';
// No line of the diskette is longer: the longest is ERROR or RUN with a
// file name, SCREEN with three numbers.
constexpr int longest_line = 32;

constexpr uint16_t screen_bytes = 25 * 80 * 2;  // (character, attribute) pairs
constexpr uint8_t cmos_registers = 64;

// The registers a host may write: the configuration, not the clock's
// (00h-0Dh), nor the century (32h, and 37h, which some clocks take for it).
constexpr bool cmos_writable(uint8_t reg) {
    return reg >= 0x0E && reg < cmos_registers && reg != 0x32 && reg != 0x37;
}

// coprotest's run number: a DOS line of `longest_tail` characters and its
// CR, in a buffer of function 0Ah; the program's tail is a blank and it.
constexpr uint8_t longest_tail = 79;
constexpr uint8_t tail_line_size = longest_tail + 1;

// The start menu: the key that picks a program, its name and file, its
// line on the menu. The entry without a file switches the PC off.
struct MenuEntry {
    char key;
    const char* name;
    const char* file;
    const char* line;
};

// Not inline: the diskette's linker script takes no shared (COMDAT) copies.
constexpr MenuEntry menu[] = {
    {'1', "diskprep", "DISKPREP.COM", "   1   diskprep    prepare a fixed disk at the lowest level\r\n"},
    {'2', "setup", "SETUP.COM", "   2   setup       the configuration in CMOS and the clock\r\n"},
    {'3', "coprotest", "COPROTST.COM", "   3   coprotest   test the 80287 coprocessor\r\n"},
    {'0', "switch off", nullptr, "   0   switch off  end the session and switch the PC off\r\n"},
};
constexpr int menu_entries = sizeof menu / sizeof menu[0];
// The entry whose program takes a command tail (its run number).
constexpr char tail_key = '3';

}  // namespace bootlink
