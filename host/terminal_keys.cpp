/*
 * Turns the codes that curses reads into PC keystrokes, an ASCII byte with a scan code. One table
 * of keypad sequences serves both ends: bind_keypad_keys has curses report each entry as a private
 * code made from its index, and keystroke_for_terminal_key turns that code back into the entry.
 * Special keys are matched first, then the keypad, function keys, printable characters and control
 * letters, the last two sharing one scan code lookup.
 */
#include "host/terminal_keys.h"

#include <curses.h>

#include <cstring>

namespace host {

namespace {

// PC scan codes of the US keyboard for the printable characters.
uint8_t scan_of_printable(char c) {
    static const char* const rows[] = {
        "1234567890-=",   // 02h-0Dh
        "qwertyuiop[]",   // 10h-1Bh
        "asdfghjkl;'`",   // 1Eh-29h
        "zxcvbnm,./",     // 2Ch-35h
    };
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c == ' ') return 0x39;
    if (c == '\\' || c == '|') return 0x2B;
    // A key's scan code is its row's first plus its place in the row: 'S' is at 1 in the third
    // row, so 1Eh + 1 = 1Fh. strchr also finds the terminator, hence the test that c is not zero.
    for (int i = 0; i < 4; ++i) {
        if (const char* p = std::strchr(rows[i], c); p && c) return uint8_t(first[i] + (p - rows[i]));
        if (const char* p = std::strchr(shifted[i], c); p && c) return uint8_t(first[i] + (p - shifted[i]));
    }
    return 0;
}

constexpr KeypadKey keypad[] = {
    {"\033Op", '0', 0x52}, {"\033Oq", '1', 0x4F}, {"\033Or", '2', 0x50}, {"\033Os", '3', 0x51},
    {"\033Ot", '4', 0x4B}, {"\033Ou", '5', 0x4C}, {"\033Ov", '6', 0x4D}, {"\033Ow", '7', 0x47},
    {"\033Ox", '8', 0x48}, {"\033Oy", '9', 0x49}, {"\033Ok", '+', 0x4E}, {"\033Om", '-', 0x4A},
    {"\033Oj", '*', 0x37}, {"\033Oo", '/', 0x35}, {"\033On", '.', 0x53}, {"\033OM", 0x0D, 0x1C},
};

// Well above KEY_MAX and the codes that ncurses hands out to the extended
// keys of terminfo (Ctrl and Alt arrows and the like), which follow KEY_MAX.
constexpr int keypad_first_code = 0x6000;

}  // namespace

std::span<const KeypadKey> keypad_keys() { return keypad; }

int keypad_code(std::size_t index) { return keypad_first_code + int(index); }

void bind_keypad_keys() {
    for (std::size_t i = 0; i < std::size(keypad); ++i) {
        define_key(keypad[i].sequence, 0);  // drop terminfo's binding (KEY_A1, KEY_ENTER, ...) first
        define_key(keypad[i].sequence, keypad_code(i));
    }
}

std::optional<machine::Keystroke> keystroke_for_terminal_key(int code) {
    using machine::Keystroke;
    // ASCII 0 marks a key without a character; only the scan code tells which it is.
    auto extended = [](uint8_t scan) { return Keystroke{0x00, scan, false}; };
    switch (code) {
    case KEY_UP: return extended(0x48);
    case KEY_DOWN: return extended(0x50);
    case KEY_LEFT: return extended(0x4B);
    case KEY_RIGHT: return extended(0x4D);
    case KEY_HOME: return extended(0x47);
    case KEY_END: return extended(0x4F);
    case KEY_PPAGE: return extended(0x49);
    case KEY_NPAGE: return extended(0x51);
    case KEY_IC: return extended(0x52);
    case KEY_DC: return extended(0x53);
    case KEY_BACKSPACE:
    case 0x7F:
    case 0x08: return Keystroke{0x08, 0x0E, false};
    case KEY_ENTER:
    case '\n':
    case '\r': return Keystroke{0x0D, 0x1C, false};
    case 0x1B: return Keystroke{0x1B, 0x01, false};
    case '\t': return Keystroke{0x09, 0x0F, false};
    case break_key: return Keystroke{0x00, 0x00, true};
    case panel_key: return std::nullopt;
    default: break;
    }
    // The index comes back by subtraction: 6003h is entry 3, the '3' key with scan code 51h.
    if (code >= keypad_first_code && code < keypad_code(std::size(keypad))) {
        const KeypadKey& k = keypad[code - keypad_first_code];
        return Keystroke{k.ascii, k.scan, false};
    }
    if (code >= KEY_F(1) && code <= KEY_F(10)) return extended(uint8_t(0x3B + code - KEY_F(1)));
    if (code >= 0x20 && code < 0x7F) return Keystroke{uint8_t(code), scan_of_printable(char(code)), false};
    // Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M don't get this far: the switch has taken 08h, 09h, 0Ah and
    // 0Dh as Backspace, Tab and Enter.
    if (code >= 0x01 && code <= 0x1A) {  // Ctrl-A .. Ctrl-Z: the letter's key
        return Keystroke{uint8_t(code), scan_of_printable(char('a' + code - 1)), false};
    }
    return std::nullopt;
}

}  // namespace host
