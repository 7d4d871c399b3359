// The resident's DOS console: the DOS console rules over the BIOS screen,
// and keys from the BIOS keyboard or, in the test mode, from COM1.
#pragma once
#include <stdint.h>

#include "machine/dos_console_rules.h"

namespace bootdisk {

struct Key {
    uint8_t ascii = 0, scan = 0;
    bool ctrl_break = false;
};

struct ConsoleIo {
    int cursor_row();
    int cursor_col();
    void set_cursor(int row, int col);
    uint8_t attr_at(int row, int col);
    void put_char_at(int row, int col, uint8_t ch);
    void scroll_up(int lines, uint8_t attr);
    void beep();
    Key read_key();
    bool peek_key(Key& k);
    bool key_pending();
    bool break_waiting();
    void flush_keys();
    void drop_key();
    [[noreturn]] void end_by_break();
};

using Console = machine::DosConsoleRules<ConsoleIo, Key>;
Console& console();

void put_text(const char* text);

// Set by the Ctrl-Break vector (1Bh) and by a test host's Ctrl-Break given
// to a BIOS key read.
extern "C" volatile uint8_t break_flag;

// A key for INT 16h function 00h: from COM1 in the test mode.
uint16_t bios_key_word();

}  // namespace bootdisk
