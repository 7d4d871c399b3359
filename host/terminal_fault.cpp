#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "host/terminal.h"

namespace host {

std::optional<std::string> terminal_fault() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return std::string("TERM is not set");
    int err = 0;
    if (setupterm(term, isatty(1) ? 1 : 0, &err) != OK)
        return "TERM=" + std::string(term) + " is a terminal type this system does not know";
    // The screen is drawn by moving the cursor to each cell that changed.
    const char* cup = tigetstr(const_cast<char*>("cup"));
    const bool moves_cursor = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!moves_cursor) return "a terminal of type TERM=" + std::string(term) + " cannot move its cursor";
    return std::nullopt;
}

}  // namespace host
