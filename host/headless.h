// Running a program without a terminal: scripted keys, snapshots, result.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "host/snapshot.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

using ProgramMain = int (*)(std::string_view command_tail);

struct RunResult {
    int exit_status = 0;  // as the process would exit
    machine::EndReason reason = machine::EndReason::dos_exit;
    std::vector<Snapshot> snaps;  // <snap> directives, then the final screen
    Snapshot final_screen;
    std::string messages;  // what the host would write on standard error
    std::string last_word;  // a terminal run's closing line, after the messages
};

// Runs the program on the current host of `m` until it ends, however it
// ends; sets the exit status and the reason in `result`.
void run_to_end(machine::Machine& m, ProgramMain program, std::string_view command_tail, RunResult& result);

// Runs `program` on `m` with the keys of `keys` (key notation); throws
// UsageError on bad notation before the program starts. Each key is handed
// over only when the program waits for one, never as type-ahead; the
// directives before a key take effect at that moment.
RunResult run_headless(machine::Machine& m, ProgramMain program, std::string_view keys,
                       std::string_view command_tail = "");

// The same run with keys from any source (standard input, say).
RunResult run_headless(machine::Machine& m, ProgramMain program, KeySource& keys,
                       std::string_view command_tail = "");

}  // namespace host
