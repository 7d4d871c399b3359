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

// The analysis after a bad-track list where the BIOS kept no bad marks.
const std::vector<Difference> no_bad_marks = {
    {2, "BAD TRACK(S) --------------- 2", "BAD TRACK(S) --------------- 0"},
    {4, "GOOD TRACKS ---------------- 38", "GOOD TRACKS ---------------- 40"},
};

// The same scripts on QEMU and on Bochs. An IDE drive keeps no bad marks:
// the tracks formatted bad read as good ones there, so the analysis after
// the list finds none.
const Script scripts[] = {
    Script{"Menu", "9<Enter>0<Enter>"},
    Script{"DriveQuestion", "2<Enter>x<Enter>d<Enter><Enter>0<Enter>"},
    Script{"ChangeInterleave", "1<Enter>0<Enter>17<Enter>5<Enter>0<Enter>"},
    Script{"SurfaceAnalysis", "2<Enter>c<Enter>y<Enter><Enter>0<Enter>"},
    Script{"ConditionalFormat", "3<Enter>c<Enter>y<Enter>n<Enter>0<Enter>"},
    Script{"UnconditionalFormat", "4<Enter>c<Enter>y<Enter>n<Enter>0<Enter>"},
    Script{"BadTrackList",
           "3<Enter>c<Enter>y<Enter>y<Enter>5<Enter>1<Enter>30<Enter>7<Enter>0<Enter><Enter>n<Enter>y<Enter>"
           "<Enter>2<Enter>c<Enter>y<Enter><Enter>0<Enter>",
           no_bad_marks},
};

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

INSTANTIATE_TEST_SUITE_P(Scripts, DiskprepOnQemu, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The clean drive as the Bochs BIOS shows it: function 08h reports the
// highest cylinder as cylinders - 1, and a read of the cylinder past the
// drive, which diskprep then reaches, answers 01h (a format of it is taken
// as done). The virtual AT's drive is one cylinder longer, reports the
// same highest cylinder, and answers reads of that last cylinder with 01h.
testsupport::MachineOptions as_on_bochs(testsupport::MachineOptions o) {
    const uint16_t past = o.c->cylinders;
    o.c->highest_cylinder = uint16_t(past - 1);
    o.c->cylinders = uint16_t(past + 1);
    for (uint8_t head = 0; head < o.c->heads; ++head) o.c->defects.push_back({past, head, 0, machine::DefectOp::read, 0x01, 0});
    return o;
}

class DiskprepOnBochs : public ::testing::TestWithParam<Script> {};

TEST_P(DiskprepOnBochs, GivesTheVirtualAtsScreensWithItsFunction08h) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    testsupport::TempMachine ours_machine(as_on_bochs(clean_drive())), bochs_machine(clean_drive());
    const std::string keys = realbios::snap_every_key(GetParam().keys);
    host::RunResult ours = ours_machine.run(diskprep_main, keys);
    realbios::QemuRun bochs = realbios::run_on_bochs(bochs_machine, pcmachine::BochsBios::bochs, "DISKPREP.COM", keys);
    realbios::expect_same_screens(ours, bochs.result, GetParam().expected);
    EXPECT_EQ(bochs.printer, ours_machine.printer_output());
}

INSTANTIATE_TEST_SUITE_P(Scripts, DiskprepOnBochs, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A drive of 1024 cylinders, whose highest cylinder the Bochs BIOS gives
// as 1023: the analysis starts at cylinder 1023, as on the virtual AT
// (1022 + 1), and reads 2 x 1024 tracks.
TEST(DiskprepOnBochs, SurfaceAnalysisOfA1024CylinderDriveCountsEveryTrack) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    testsupport::MachineOptions o = clean_drive();
    o.c->cylinders = 1024;
    testsupport::TempMachine ours_machine(o), bochs_machine(o);
    const std::string keys = "2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>";
    host::RunResult ours = ours_machine.run(diskprep_main, keys);
    realbios::QemuRun bochs = realbios::run_on_bochs(bochs_machine, pcmachine::BochsBios::bochs, "DISKPREP.COM", keys);
    ASSERT_EQ(bochs.result.snaps.size(), 2u);
    EXPECT_EQ(bochs.result.snaps[0].raw_rows[3].substr(0, 30), "UNREADABLE TRACK(S) -------- 0");
    EXPECT_EQ(bochs.result.snaps[0].raw_rows[4].substr(0, 33), "GOOD TRACKS ---------------- 2048");
    realbios::expect_same_screens(ours, bochs.result);
}

}  // namespace
