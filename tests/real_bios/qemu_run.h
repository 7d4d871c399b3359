// A program of the boot diskette run in QEMU on a test machine folder's
// drives (copies), for comparing with the same keys on the virtual AT.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "tests/support/temp_machine.h"
#include "tools/pcmachine/emulators/boot_emulators.h"

namespace realbios {

bool have_qemu();

struct QemuRun {
    host::RunResult result;
    std::string printer;                   // what reached the parallel port
    std::array<uint8_t, 64> cmos_before{};  // as QEMU's BIOS left it, at the menu
    std::array<uint8_t, 64> cmos_after{};   // as the program left it, at a restart
};

// `file` is the program's file on the diskette (DISKPREP.COM ...);
// `cmos_writes` (register, value) go into QEMU's CMOS at the menu.
QemuRun run_on_qemu(const testsupport::TempMachine& tm, const std::string& file, std::string_view keys,
                    std::string_view tail = "", const std::vector<std::pair<uint8_t, uint8_t>>& cmos_writes = {});

// The keys with a snapshot before each keystroke, so that every screen
// a script passes through is compared.
std::string snap_every_key(std::string_view keys);

bool have_bochs();  // and pseudo-terminals to run it headless in

// The same in Bochs, with the folder's CMOS (as bochs_cmos makes it of
// cmos.bin) and the Bochs BIOS or SeaBIOS.
QemuRun run_on_bochs(const testsupport::TempMachine& tm, pcmachine::BochsBios bios, const std::string& file,
                     std::string_view keys, std::string_view tail = "");

// The CMOS that QEMU's BIOS makes for a machine like this folder's (its
// drives and memory), as a folder's cmos.bin for the virtual AT.
std::array<uint8_t, 64> qemu_cmos(const testsupport::MachineOptions& options);

// A row where the emulator is expected to show another text than the
// virtual AT (rows compared without trailing blanks).
struct Difference {
    int row;
    std::string ours, emulator;
};

// Our snapshot as the emulator is expected to show it; `met` counts, for
// each expected difference, the snapshots it was found in.
host::Snapshot as_on_emulator(host::Snapshot s, const std::vector<Difference>& expected, std::vector<int>& met);

// Fails the test where the emulator's run ended otherwise or showed other
// screens than ours with the expected differences taken in (each must be
// met at least once); `align` adjusts the emulator's snapshot to ours
// where both may differ by a margin (a running clock).
using Align = std::function<host::Snapshot(const host::Snapshot& ours, host::Snapshot emulator)>;
void expect_same_screens(const host::RunResult& ours, const host::RunResult& emulator,
                         const std::vector<Difference>& expected = {}, const Align& align = {});

// Where two runs' screens differ, one line per differing row or field;
// empty when they agree cell for cell.
std::string screen_differences(const host::Snapshot& ours, const host::Snapshot& qemu);

}  // namespace realbios
