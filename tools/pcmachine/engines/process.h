// Starting an emulator as a child process and ending it.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pcmachine {

// The program's path on $PATH, or empty.
std::filesystem::path find_on_path(const std::string& program);

struct ProcessCommand {
    std::vector<std::string> argv;
    std::vector<std::string> env;     // NAME=VALUE added to ours
    std::filesystem::path log;        // standard output and error; empty: ours
    std::filesystem::path directory;  // where it starts
    // A person's terminal: standard input and output stay ours, and `log`
    // takes standard error only. Otherwise standard input is /dev/null.
    bool terminal = false;
};

// Runs the process until it ends or `done()` (asked every 20 ms) says the
// run is over, when it is ended with SIGTERM (SIGKILL a second later). It
// gets SIGTERM too when pcmachine dies first.
// Gives its exit status, or -1 when it was ended. Throws EngineError when
// it cannot start or is still running after `limit`.
int run_process(const ProcessCommand& command, const std::function<bool()>& done, std::chrono::seconds limit);

// The last lines of a log file, for a failure message.
std::string log_tail(const std::filesystem::path& log, int lines);

}  // namespace pcmachine
