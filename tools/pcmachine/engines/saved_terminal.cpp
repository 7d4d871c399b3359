/*
 * Keeps the terminal settings of standard input and puts them back on destruction. When standard
 * input is no terminal, tcgetattr fails and the later steps do nothing.
 */
#include "tools/pcmachine/engines/saved_terminal.h"

#include <unistd.h>

#include <csignal>

namespace pcmachine {

SavedTerminal::SavedTerminal() { saved_ = ::tcgetattr(0, &attrs_) == 0; }

SavedTerminal::~SavedTerminal() {
    if (!saved_) return;
    // A write to the terminal from the background would stop pcmachine.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &before);
    ::tcsetattr(0, TCSAFLUSH, &attrs_);
    sigaction(SIGTTOU, &before, nullptr);
}

void SavedTerminal::tidy_screen() {
    if (!saved_ || !::isatty(1)) return;
    // Plain text attributes, cursor shown, alternate screen left.
    static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
    [[maybe_unused]] const ssize_t n = ::write(1, reset, sizeof reset - 1);
}

}  // namespace pcmachine
