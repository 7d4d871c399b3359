// Running a program without a terminal: scripted keys, snapshots, result.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

using ProgramMain = int (*)(std::string_view command_tail);

struct Snapshot {
    std::string when;                    // "snap" or "end"
    std::array<std::string, 25> rows;    // 80 characters each, code page 437 glyphs as UTF-8
    std::array<std::string, 25> attrs;   // 160 hex digits each
    int cursor_row = 0, cursor_col = 0;
    int mode = 3;
    std::string to_json() const;
    // Row text with the raw cell bytes (no glyph mapping), for tests.
    std::array<std::string, 25> raw_rows;
};

Snapshot take_snapshot(machine::Machine& m, std::string_view when);

struct RunResult {
    int exit_status = 0;  // as the process would exit
    machine::EndReason reason = machine::EndReason::dos_exit;
    std::vector<Snapshot> snaps;  // <snap> directives, then the final screen
    Snapshot final_screen;
    std::string messages;  // what the host would write on standard error
};

// Thrown for a usage error (exit status 64): an unknown key name and the like.
struct UsageError {
    std::string message;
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
