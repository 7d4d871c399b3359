// A key script on the boot diskette, over its COM1 test mode: the program
// is started from the menu, then each key is typed when it asks for one,
// as in a headless run on the virtual AT.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/headless.h"
#include "host/keys.h"
#include "tools/pcmachine/emulators/com1_link.h"

namespace pcmachine {

// The file of a program on the diskette ("DISKPREP.COM"), by the
// program's name or its file's; empty for anything else.
std::string boot_program_file(std::string_view program);

// The menu's key that starts a program file ("DISKPREP.COM"); 0 for a
// file not on the diskette.
char boot_menu_key(std::string_view file);

// The snapshot of a screen the diskette sent.
host::Snapshot snapshot_of(const BootScreen& screen, std::string_view when);

// Runs `program_file` with `tail` (coprotest's run number) and the keys of
// `items`. <printer> directives are not taken: the caller refuses them.
// `step_limit` bounds each wait for the emulator. After a restart,
// `cmos_at_restart` (when given) gets the registers as the program left
// them. `cmos_writes` (register, value) go into the machine's CMOS at the
// menu, before the program starts. Throws BootLinkError.
host::RunResult run_boot_script(BootLink& link, const std::string& program_file, std::string_view tail,
                          const std::vector<host::KeyItem>& items, std::chrono::milliseconds step_limit,
                          std::array<uint8_t, 64>* cmos_at_restart = nullptr,
                          const std::vector<std::pair<uint8_t, uint8_t>>& cmos_writes = {});

}  // namespace pcmachine
