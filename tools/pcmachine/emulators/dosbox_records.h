// The two streams between the DOSBox engine and a test copy of a program
// (their layout is platform/dos/script_link.h): the key script as records,
// and the screen records back as snapshots and the way the run ended.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/keys.h"
#include "machine/host_link.h"
#include "host/snapshot.h"

namespace pcmachine {

// What a run starts with, before the first key.
struct ScriptStart {
    std::optional<std::chrono::sys_seconds> clock;
    std::vector<std::pair<uint8_t, uint8_t>> cmos;  // (register, value) to write
};

// The records of a key script, the start first.
std::vector<uint8_t> script_records(const ScriptStart& start, const std::vector<host::KeyItem>& items);

struct ScreenRun {
    std::vector<host::Snapshot> snaps;  // each <snap>, then the final screen
    bool ended = false;                 // the end record came
    bool garbled = false;               // a record of no known kind, or an end of no known way
    machine::EndReason reason = machine::EndReason::dos_exit;
    int exit_status = 0;                // as the programs' own
    std::string message;                // for standard error, as the programs say it
    unsigned stack_used = 0;            // by the end: what the run used, and what the
    unsigned stack_need = 0;            // build measured (0 where the program does not say)
};

// Reads the screen records: whole records only, the end record last.
ScreenRun read_screen_records(const std::vector<uint8_t>& bytes);

// Whether the whole records from `looked` on hold the end record (the run
// is over); `looked` moves past the records looked at.
bool end_record_in(const std::vector<uint8_t>& bytes, size_t& looked);

}  // namespace pcmachine
