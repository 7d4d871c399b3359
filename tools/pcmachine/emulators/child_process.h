// The one way an emulator is started, watched and ended. The child dies
// with pcmachine (a parent-death signal), and is ended as a group: SIGTERM,
// then SIGKILL a second later.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pcmachine {

// The program's path on $PATH, or empty.
std::filesystem::path find_on_path(const std::string& program);

struct ChildCommand {
    std::string name;                  // what messages call it; empty: argv[0]
    std::vector<std::string> argv;     // argv[0] is looked up on $PATH
    std::vector<std::string> env;      // NAME=VALUE set in place of ours; NAME alone: taken away
    std::filesystem::path directory;   // where it starts; empty: ours
    std::filesystem::path log;         // its standard error, and its output unless `output`; empty: ours
    // Standard input: `input` when given, else ours when `terminal_input`
    // (a person's run), else /dev/null.
    int input = -1;
    bool terminal_input = false;
    int output = -1;
    // A pseudo-terminal's slave: the child's controlling terminal, its
    // standard input and output, in a session of its own.
    int terminal = -1;
    // Descriptors the child keeps open (the folder's lock: held as long as
    // the emulator runs).
    std::vector<int> keep;
};

// A command of that name and command line, its standard error (and
// output) to `log`; the rest as ChildCommand starts it.
ChildCommand child_command(std::string name, std::vector<std::string> argv, std::filesystem::path log = {});

class Child {
public:
    explicit Child(const ChildCommand& command);  // throws EngineError
    ~Child();                                     // ends it
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }  // -1 once it has ended
    // Whether it has ended (its status is then known); never waits.
    bool exited();
    // Its exit status, or 128 + the signal that ended it.
    int status() const { return status_; }
    // Waits up to `limit` for it to end; false when it still runs. Throws
    // Stopped when a stop signal came meanwhile.
    bool wait(std::chrono::milliseconds limit);
    // Waits for it to end, however long; its exit status. Throws Stopped
    // when a stop signal came meanwhile.
    int wait_for_end();
    // Ends it, and every process of its group.
    void stop();

private:
    pid_t pid_ = -1;
    bool own_group_ = false;
    int status_ = -1;
    std::string name_;
};

// SIGTERM, SIGINT and SIGHUP, caught while one lives, so that a run ends
// in order: its emulator ended, its scratch folder removed, the folder's
// lock released last, and pcmachine exits 128 + the signal.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal that came, or 0.
    static int caught();
};

// Thrown by the waits for an emulator once a stop signal came.
struct Stopped {
    int signal;
};

// Throws Stopped when a stop signal came.
void check_stop();

// The last `lines` lines of a log file, each control character escaped,
// each line indented by two blanks; at most the file's last 64 KB are read.
std::string log_tail(const std::filesystem::path& log, int lines);

}  // namespace pcmachine
