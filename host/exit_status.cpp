/*
 * Maps the way a program ended to a process exit status.
 */
#include "host/exit_status.h"

namespace host {

int exit_status_for(const machine::ProgramEnd& end) {
    switch (end.reason) {
    // Only the low byte survives: a code of 256 becomes 0.
    case machine::EndReason::dos_exit: return end.code & 0xFF;
    case machine::EndReason::restart: return 0;
    case machine::EndReason::ctrl_break: return exit_break;
    case machine::EndReason::keys_exhausted: return exit_keys_exhausted;
    }
    return exit_break;
}

std::string restart_message() { return "the machine restarted\n"; }

}  // namespace host
