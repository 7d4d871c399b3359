// A program whose terminal is a pseudo-terminal of 80 x 30 of its own,
// whose output (a text display) is read and dropped.
#pragma once
#include <atomic>
#include <memory>
#include <chrono>
#include <thread>

#include "tools/pcmachine/emulators/child_process.h"

namespace pcmachine {

class HiddenTerminal {
public:
    // `command.terminal` is set here; TERM is vt100.
    explicit HiddenTerminal(ChildCommand command);
    HiddenTerminal(const std::vector<std::string>& argv, const std::filesystem::path& log)
        : HiddenTerminal(child_command("", argv, log)) {}
    ~HiddenTerminal();  // ends the program first
    HiddenTerminal(const HiddenTerminal&) = delete;
    HiddenTerminal& operator=(const HiddenTerminal&) = delete;

    Child& child() { return *child_; }
    // Its exit status once it ends within `limit`; -1 when it did not, and
    // was ended.
    int wait(std::chrono::milliseconds limit);

private:
    int display_ = -1;
    std::unique_ptr<Child> child_;
    std::atomic<bool> stopping_{false};
    std::thread drain_;
};

}  // namespace pcmachine
