/*
 * Starts a child on a pseudo-terminal's slave side while a thread empties the master side, since a
 * full terminal buffer would block the child's writes. Callers wait with a limit; destruction ends
 * both.
 */
#include "tools/pcmachine/emulators/hidden_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>

#include "tools/pcmachine/emulators/engine.h"

namespace pcmachine {

HiddenTerminal::HiddenTerminal(ChildCommand command) {
    int display_slave = -1;
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 80;
    if (::openpty(&display_, &display_slave, nullptr, nullptr, &size) != 0)
        throw EngineError{"cannot open a pseudo-terminal for the display"};
    ::fcntl(display_, F_SETFD, FD_CLOEXEC);
    ::fcntl(display_slave, F_SETFD, FD_CLOEXEC);
    command.terminal = display_slave;
    command.env.push_back("TERM=vt100");
    try {
        child_ = std::make_unique<Child>(command);
    } catch (...) {
        ::close(display_slave);
        ::close(display_);
        throw;
    }
    ::close(display_slave);
    // Process-wide: writing to a pipe without a reader now fails with EPIPE instead of killing
    // pcmachine.
    std::signal(SIGPIPE, SIG_IGN);
    const int display = display_;
    drain_ = std::thread([this, display] {
        char chunk[4096];
        while (!stopping_) {
            pollfd p{display, POLLIN, 0};
            // The 100 ms timeout lets a silent display still notice `stopping_`.
            if (::poll(&p, 1, 100) > 0 && ::read(display, chunk, sizeof chunk) <= 0) break;
        }
    });
}

HiddenTerminal::~HiddenTerminal() {
    // The child goes first, while its output is still drained; the descriptor closes after the
    // join, so the thread never polls a closed one.
    child_.reset();
    stopping_ = true;
    if (drain_.joinable()) drain_.join();
    if (display_ >= 0) ::close(display_);
}

int HiddenTerminal::wait(std::chrono::milliseconds limit) {
    if (child_->wait(limit)) return child_->status();
    child_->stop();
    return -1;
}

}  // namespace pcmachine
