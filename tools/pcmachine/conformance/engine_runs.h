// The probe program on an emulator. Each part is one run of this
// pcmachine's own `run` command, so the probe runs exactly as the
// programs do there; its files stand in for coprotest's (the program that
// takes a command tail) in a DOS folder of the scratch folder's.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "tools/pcmachine/conformance/plan.h"

namespace pcmachine::conformance {

struct EngineSetup {
    std::filesystem::path pcmachine;  // this executable
    std::filesystem::path dos_dir;    // where PROBE.COM and pcmaint-probe.img are
    std::string clock;                // "YYYY-MM-DD HH:MM:SS", as the AT's run had it
};

struct EngineOutcome {
    Answers answers;
    std::string failure;  // why the probe did not run to its end; "" when it did
    int stopped = 0;      // the stop signal that ended it, or 0
};

// Every part in turn on `engine`, over a copy of the folder in `scratch`;
// `progress` hears of each part as it starts. Throws Stopped when a stop
// signal came.
EngineOutcome run_on_engine(const std::string& engine, const std::filesystem::path& folder_dir,
                            const EngineSetup& setup, const std::filesystem::path& scratch,
                            const std::function<void(const std::string&)>& progress);

}  // namespace pcmachine::conformance
