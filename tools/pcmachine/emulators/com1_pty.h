// A pseudo-terminal for an emulator's COM1: raw, so every byte passes as
// it is, and kept from the emulator's other descriptors.
#pragma once
#include <string>

namespace pcmachine {

struct Com1Pty {
    Com1Pty();  // throws EngineError
    ~Com1Pty();
    Com1Pty(const Com1Pty&) = delete;
    Com1Pty& operator=(const Com1Pty&) = delete;
    int master = -1, slave = -1;
    std::string device;  // the slave's name, for the emulator's command line
};

}  // namespace pcmachine
