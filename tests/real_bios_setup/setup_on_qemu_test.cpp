// setup on QEMU's BIOS and on the virtual AT with QEMU's CMOS in the
// folder: the same key scripts, a snapshot before every key, the same
// screens cell for cell; the recording lands in the same registers.
#include <gtest/gtest.h>

#include "setup/setup.h"
#include "tests/real_bios/qemu_run.h"

namespace {

using realbios::screen_differences;

struct Script {
    const char* name;
    std::string keys;
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<Enter>";
    return s;
}

// QEMU's clock runs from the start the virtual AT's stands still at: the
// time QEMU's form shows may be later by the seconds the run took. Takes
// our time into QEMU's screen where it is that much later, so the rest is
// compared cell for cell.
host::Snapshot clock_aligned(const host::Snapshot& ours, host::Snapshot qemu) {
    for (size_t r = 0; r < 25; ++r) {
        const size_t at = ours.raw_rows[r].find("Time = ");
        if (at == std::string::npos || qemu.raw_rows[r].compare(0, at + 7, ours.raw_rows[r], 0, at + 7) != 0) continue;
        auto seconds = [at](const std::string& row) {
            return std::stoi(row.substr(at + 7, 2)) * 3600 + std::stoi(row.substr(at + 10, 2)) * 60 +
                   std::stoi(row.substr(at + 13, 2));
        };
        const int later = seconds(qemu.raw_rows[r]) - seconds(ours.raw_rows[r]);
        if (later < 0 || later > 30) continue;
        for (size_t c = at + 7; c < at + 15; ++c) qemu.raw_rows[r][c] = ours.raw_rows[r][c];
    }
    return qemu;
}

class SetupOnQemu : public ::testing::TestWithParam<Script> {};

TEST_P(SetupOnQemu, GivesTheVirtualAtsScreensAndRegisters) {
    if (!realbios::have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::MachineOptions o;
    o.cmos = realbios::qemu_cmos(o);
    testsupport::TempMachine ours_machine(o), qemu_machine(o);
    const std::string keys = realbios::snap_every_key(GetParam().keys);
    host::RunResult ours = ours_machine.run(setup_main, keys);
    realbios::QemuRun qemu = realbios::run_on_qemu(qemu_machine, "SETUP.COM", keys);
    EXPECT_EQ(qemu.result.exit_status, ours.exit_status);
    EXPECT_EQ(qemu.result.reason, ours.reason);
    ASSERT_EQ(qemu.result.snaps.size(), ours.snaps.size());
    for (size_t i = 0; i < ours.snaps.size(); ++i)
        EXPECT_EQ(screen_differences(ours.snaps[i], clock_aligned(ours.snaps[i], qemu.result.snaps[i])), "")
            << "snapshot " << i;
    if (ours.reason == machine::EndReason::restart) {
        const std::array<uint8_t, 64> recorded = ours_machine.cmos();
        for (int reg = 0x10; reg <= 0x2F; ++reg)
            EXPECT_EQ(int(qemu.cmos_after[size_t(reg)]), int(recorded[size_t(reg)])) << "register " << std::hex << reg;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SetupOnQemu,
    ::testing::Values(Script{"Form", "<Ctrl-C>"},
                      Script{"FieldEdits", enters(2) + "<Space>" + enters(4) + "<Space><Space><Up><Up><Down>" +
                                               enters(3) + "<Space><Ctrl-C>"},
                      Script{"RecordingAndRestart", enters(6) + "<Space>" + enters(3) + "<Space><Space><Esc>Y"}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

}  // namespace
