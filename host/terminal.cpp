#include "host/terminal.h"

#include <unistd.h>

namespace host {

bool terminal_available() { return isatty(0) && isatty(1); }

RunResult run_in_terminal(machine::Machine&, ProgramMain, std::string_view) {
    RunResult r;
    r.exit_status = 64;
    r.messages = "no terminal front end yet\n";
    return r;
}

}  // namespace host
