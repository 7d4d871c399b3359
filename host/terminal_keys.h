// Terminal key codes (as ncurses gives them) to PC keystrokes.
#pragma once
#include <optional>

#include "machine/host_link.h"

namespace host {

// The host key that opens the machine panel: Ctrl-].
inline constexpr int panel_key = 0x1D;
// Ctrl-\ stands for Ctrl-Break (a terminal has no Break key).
inline constexpr int break_key = 0x1C;

// nullopt for codes that are no PC key (the panel key, resize, unknown).
std::optional<machine::Keystroke> keystroke_for_terminal_key(int code);

}  // namespace host
