// diskprep on QEMU's BIOS (SeaBIOS, an IDE drive at the folder's geometry)
// and on the virtual AT: the same key scripts, a snapshot before every
// key, the same screens cell for cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diskprep/diskprep.h"
#include "tests/real_bios/qemu_run.h"

namespace {

using realbios::Difference;

struct Script {
    const char* name;
    const char* keys;
    std::vector<Difference> expected = {};
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }



// A clean drive: formatted, no bad marks, no defects; small, so that a
// whole-drive pass stays short on an emulator.
testsupport::MachineOptions clean_drive() {
    testsupport::MachineOptions o;
    o.c = testsupport::DriveOptions{};
    o.c->cylinders = 20;
    o.c->heads = 2;
    o.c->sectors = 17;
    return o;
}

class DiskprepOnQemu : public ::testing::TestWithParam<Script> {};

TEST_P(DiskprepOnQemu, GivesTheVirtualAtsScreens) {
    if (!realbios::have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::MachineOptions o = clean_drive();
    o.cmos = realbios::qemu_cmos(o);
    testsupport::TempMachine ours_machine(o), qemu_machine(o);
    const std::string keys = realbios::snap_every_key(GetParam().keys);
    host::RunResult ours = ours_machine.run(diskprep_main, keys);
    realbios::QemuRun qemu = realbios::run_on_qemu(qemu_machine, "DISKPREP.COM", keys);
    realbios::expect_same_screens(ours, qemu.result, GetParam().expected);
    EXPECT_EQ(qemu.printer, ours_machine.printer_output());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DiskprepOnQemu,
    ::testing::Values(
        Script{"Menu", "9<Enter>0<Enter>"},
        Script{"DriveQuestion", "2<Enter>x<Enter>d<Enter><Enter>0<Enter>"},
        Script{"ChangeInterleave", "1<Enter>0<Enter>17<Enter>5<Enter>0<Enter>"},
        Script{"SurfaceAnalysis", "2<Enter>c<Enter>y<Enter><Enter>0<Enter>"},
        Script{"ConditionalFormat", "3<Enter>c<Enter>y<Enter>n<Enter>0<Enter>"},
        Script{"UnconditionalFormat", "4<Enter>c<Enter>y<Enter>n<Enter>0<Enter>"},
        // An IDE drive keeps no bad marks: the tracks formatted bad read
        // as good ones on QEMU, so the analysis after the list finds none.
        Script{"BadTrackList",
               "3<Enter>c<Enter>y<Enter>y<Enter>5<Enter>1<Enter>30<Enter>7<Enter>0<Enter><Enter>n<Enter>y<Enter>"
               "<Enter>2<Enter>c<Enter>y<Enter><Enter>0<Enter>",
               {{2, "BAD TRACK(S) --------------- 2", "BAD TRACK(S) --------------- 0"},
                {4, "GOOD TRACKS ---------------- 38", "GOOD TRACKS ---------------- 40"}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

}  // namespace
