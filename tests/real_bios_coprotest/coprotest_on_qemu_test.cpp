// coprotest on QEMU's x87 and on the virtual AT, the same key scripts.
#include <gtest/gtest.h>

#include "coprotest/coprotest.h"
#include "tests/real_bios/qemu_run.h"

namespace {

using realbios::run_on_qemu;
using realbios::screen_differences;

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
