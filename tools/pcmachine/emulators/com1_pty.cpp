/*
 * Opens a pseudo-terminal pair in raw mode with both ends close-on-exec, and keeps the slave's
 * device name.
 */
#include "tools/pcmachine/emulators/com1_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "tools/pcmachine/emulators/engine.h"

namespace pcmachine {

Com1Pty::Com1Pty() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw EngineError{"cannot open a pseudo-terminal for COM1"};
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    device = ::ttyname(slave);
}

// The slave is held open until here, so the master sees no hangup while no emulator has the device
// open.
Com1Pty::~Com1Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
}

}  // namespace pcmachine
