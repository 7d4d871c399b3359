// How a program run ends, as the process's exit status.
#pragma once
#include <string>

#include "machine/host_link.h"

namespace host {

inline constexpr int exit_usage = 64;
inline constexpr int exit_no_terminal = 69;  // in a terminal that cannot show the PC's screen
inline constexpr int exit_folder = 78;
inline constexpr int exit_break = 130;
inline constexpr int exit_keys_exhausted = 124;

// DOS return code for 4Ch, 0 after a restart, 130 after Ctrl-C or
// Ctrl-Break, 124 when the keys ran out.
int exit_status_for(const machine::ProgramEnd& end);

// The line standard error carries after setup's restart.
std::string restart_message();

}  // namespace host
