// The host options of a program's command line.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/usage_error.h"

namespace host {

struct HostOptions {
    std::optional<std::string> machine;  // --machine DIR
    std::optional<std::string> keys;     // --keys TEXT
    std::optional<std::string> keys_file;
    std::optional<std::string> screen;  // --screen FILE
    std::optional<std::string> trace;   // --trace FILE
    uint32_t trace_devices = 0x3FF;
    std::optional<std::chrono::sys_seconds> clock;
    bool help = false;
    bool version = false;
    std::string tail;  // the DOS command tail (programs that take one)
    // Words of the tail that read as host options ("--machine", "--keys=…"),
    // unless a lone "--" started the tail on purpose: they go to the
    // program, and the host warns that they were not taken as options.
    std::vector<std::string> tail_host_options;
};

// Host options come first, "--NAME VALUE" or "--NAME=VALUE"; a lone "--"
// ends them. With `takes_tail` the first other word and all after it form
// the command tail, joined by single blanks; otherwise any other word is an
// error. Throws UsageError.
HostOptions parse_options(const std::vector<std::string_view>& args, bool takes_tail);

// "YYYY-MM-DD HH:MM:SS" as a point in time; nullopt when not a valid date
// and time of that form.
std::optional<std::chrono::sys_seconds> parse_clock(std::string_view text);

struct MachineDir {
    std::filesystem::path dir;
    bool is_default = false;  // not named by --machine: may be created on first use
};

// --machine, else $PCMAINT_MACHINE, else $XDG_DATA_HOME/pcmaint/machine,
// else ~/.local/share/pcmaint/machine. `env` looks up a variable ("" when unset).
MachineDir machine_dir(const HostOptions& options, const std::function<std::string(const char*)>& env);

// The --help text.
std::string usage_text(std::string_view program, bool takes_tail, std::string_view purpose = "");

}  // namespace host
