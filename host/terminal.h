// The terminal front end: the machine's screen and keyboard in a Linux
// terminal, over ncurses.
#pragma once
#include <string_view>

#include "host/headless.h"

namespace host {

// Whether standard input is a terminal: the front end then runs there
// (drawing on /dev/tty when standard output is redirected).
bool terminal_available();

// Runs the program with the terminal as the PC's screen and keyboard;
// the terminal is restored on every way out.
RunResult run_in_terminal(machine::Machine& m, ProgramMain program, std::string_view command_tail);

}  // namespace host
