// Terminal key codes (as ncurses gives them) to PC keystrokes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "machine/host_link.h"

namespace host {

// The host key that opens the machine panel: Ctrl-].
inline constexpr int panel_key = 0x1D;
// Ctrl-\ stands for Ctrl-Break (a terminal has no Break key).
inline constexpr int break_key = 0x1C;

// The numeric keypad: once the keypad is switched on (keypad()), a
// terminal sends these sequences for its keys, which terminfo mostly leaves
// unbound. The front end binds each to keypad_code(i), and they reach the PC
// as the keys of a PC keypad with Num Lock on.
struct KeypadKey {
    const char* sequence;
    uint8_t ascii;
    uint8_t scan;
};
std::span<const KeypadKey> keypad_keys();
// Codes above every ncurses key code, one per entry of keypad_keys().
int keypad_code(std::size_t index);
// Binds the keypad sequences in the current curses screen.
void bind_keypad_keys();

// nullopt for codes that are no PC key (the panel key, resize, unknown).
std::optional<machine::Keystroke> keystroke_for_terminal_key(int code);

}  // namespace host
