// For a person: COM1 on a pseudo-terminal whose host answers the
// diskette's probe with a program to start ('P', the menu key, the tail,
// CR), so the emulator opens on that program with the test mode off; then
// it reads and drops what comes, until it ends.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "tools/pcmachine/emulators/com1_pty.h"

namespace pcmachine {

class BootStarter {
public:
    BootStarter(char menu_key, const std::string& tail);
    ~BootStarter();
    BootStarter(const BootStarter&) = delete;
    BootStarter& operator=(const BootStarter&) = delete;
    // The terminal device for the emulator's COM1.
    const std::string& device() const { return pty_.device; }

private:
    Com1Pty pty_;
    std::atomic<bool> stopping_{false};
    std::thread answer_;
};

}  // namespace pcmachine
