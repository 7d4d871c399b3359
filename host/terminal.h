// The terminal front end: the machine's screen and keyboard in a Linux
// terminal, over ncurses.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/headless.h"

namespace host {

// Whether standard input is a terminal: the front end then runs there
// (drawing on /dev/tty when standard output is redirected).
bool terminal_available();

// Why the terminal cannot show the PC's screen (TERM unset, unknown, or a
// terminal that cannot move its cursor); nothing when it can.
std::optional<std::string> terminal_fault();

// Runs the program with the terminal as the PC's screen and keyboard;
// the terminal is restored on every way out, and the PC's last screen is
// left in it, with a last word in the result of how the run ended.
RunResult run_in_terminal(machine::Machine& m, ProgramMain program, std::string_view command_tail,
                          std::string_view name);

}  // namespace host
