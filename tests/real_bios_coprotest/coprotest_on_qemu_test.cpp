// coprotest on QEMU's x87 and on the virtual AT, the same key scripts.
#include <gtest/gtest.h>

#include "coprotest/coprotest.h"
#include "folder/cmos_image.h"
#include "platform/encodings.h"
#include "tests/real_bios/qemu_run.h"

namespace {

using realbios::run_on_qemu;
using realbios::screen_differences;

// The options first go to qemu_cmos and then take the CMOS it makes, so the folder both runs use
// holds the configuration QEMU's BIOS would see. The three command tails are tried in turn on both
// sides; exit status, number of snapshots and the final screen must agree.
TEST(CoprotestOnQemu, PassesAsOnTheVirtualAtsHostUnit) {
    if (!realbios::have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::MachineOptions o;
    o.fpu = machine::FpuKind::host;
    o.cmos = realbios::qemu_cmos(o);
    testsupport::TempMachine tm(o);
    for (const char* tail : {"3", "1", ""}) {
        SCOPED_TRACE(std::string("tail [") + tail + "]");
        host::RunResult ours = tm.run(coprotest_main, "", tail);
        realbios::QemuRun qemu = run_on_qemu(tm, "COPROTST.COM", "", tail);
        EXPECT_EQ(qemu.result.exit_status, ours.exit_status);
        ASSERT_EQ(qemu.result.snaps.size(), ours.snaps.size());
        EXPECT_EQ(screen_differences(ours.final_screen, qemu.result.final_screen), "");
    }
}

}  // namespace

namespace {

class CoprotestOnBochs : public ::testing::TestWithParam<pcmachine::BochsBios> {};

// No CMOS is made for the emulator here, since run_on_bochs loads the folder's own into Bochs. The
// test runs once under each of the two BIOSes.
TEST_P(CoprotestOnBochs, PassesAsOnTheVirtualAt) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    testsupport::MachineOptions o;
    o.fpu = machine::FpuKind::host;
    testsupport::TempMachine tm(o);
    host::RunResult ours = tm.run(coprotest_main, "", "2");
    realbios::QemuRun bochs = realbios::run_on_bochs(tm, GetParam(), "COPROTST.COM", "", "2");
    EXPECT_EQ(bochs.result.exit_status, ours.exit_status);
    ASSERT_EQ(bochs.result.snaps.size(), ours.snaps.size());
    EXPECT_EQ(realbios::screen_differences(ours.final_screen, bochs.result.final_screen), "");
}

INSTANTIATE_TEST_SUITE_P(Bioses, CoprotestOnBochs,
                         ::testing::Values(pcmachine::BochsBios::bochs, pcmachine::BochsBios::seabios),
                         [](const ::testing::TestParamInfo<pcmachine::BochsBios>& info) {
                             return info.param == pcmachine::BochsBios::bochs ? "BochsBios" : "SeaBios";
                         });

}  // namespace

namespace {

// The CMOS with the coprocessor not configured (bit 1 of 14h clear).
std::array<uint8_t, 64> without_coprocessor(std::array<uint8_t, 64> cmos) {
    cmos[0x14] &= uint8_t(~0x02);
    folder::cmos::store_checksum(cmos);
    return cmos;
}

const std::string printout_keys = realbios::snap_every_key("y<Enter><Enter>");

// Bochs loads the folder's CMOS: with the coprocessor not configured there,
// coprotest says so and offers the printed copy, which goes out through
// Bochs's parallel port into the folder's printer output.
TEST(CoprotestOnBochs, NotConfiguredIsReportedAndPrintedAsOnTheVirtualAt) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    testsupport::MachineOptions o;
    o.cmos = without_coprocessor(testsupport::TempMachine(o).cmos());
    testsupport::TempMachine ours_machine(o), bochs_machine(o);
    host::RunResult ours = ours_machine.run(coprotest_main, printout_keys, "1");
    realbios::QemuRun bochs =
        realbios::run_on_bochs(bochs_machine, pcmachine::BochsBios::bochs, "COPROTST.COM", printout_keys, "1");
    EXPECT_EQ(bochs.result.exit_status, 2);
    realbios::expect_same_screens(ours, bochs.result);
    EXPECT_EQ(bochs.printer.size(), 822u);
    EXPECT_EQ(bochs.printer, ours_machine.printer_output());
}

// The same on QEMU, whose CMOS gets the cleared bit at the menu: the
// printout's first status call finds the printer ready and the copy
// reaches QEMU's parallel port.
TEST(CoprotestOnQemu, NotConfiguredIsReportedAndPrintedAsOnTheVirtualAt) {
    if (!realbios::have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::MachineOptions o;
    o.cmos = without_coprocessor(realbios::qemu_cmos(o));
    testsupport::TempMachine tm(o);
    host::RunResult ours = tm.run(coprotest_main, printout_keys, "1");
    const std::vector<std::pair<uint8_t, uint8_t>> writes = {
        {0x14, (*o.cmos)[0x14]},
        {platform::cmos::checksum_high, (*o.cmos)[platform::cmos::checksum_high]},
        {platform::cmos::checksum_low, (*o.cmos)[platform::cmos::checksum_low]},
    };
    realbios::QemuRun qemu = run_on_qemu(tm, "COPROTST.COM", printout_keys, "1", writes);
    EXPECT_EQ(qemu.result.exit_status, 2);
    realbios::expect_same_screens(ours, qemu.result);
    EXPECT_EQ(qemu.printer.size(), 822u);
    EXPECT_EQ(qemu.printer, tm.printer_output());
}

}  // namespace
