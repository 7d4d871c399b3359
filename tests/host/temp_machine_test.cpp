// The test machine folder: what it writes is what a run loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder/drive_files.h"
#include "machine/machine.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(TempMachine, FolderLoadsWithTheChosenMachine) {
    testsupport::MachineOptions o;
    o.model = 0xFE;
    o.rom_byte = 0x00;
    o.video = machine::VideoKind::mono;
    o.fpu = machine::FpuKind::none;
    o.fpu_switch = false;
    o.printer = {machine::PrinterMode::fails_after, 12};
    o.c = testsupport::DriveOptions{};
    o.c->cylinders = 20;
    o.c->heads = 2;
    o.c->sectors = 17;
    // The third number is the sector, the fifth the status and the last the count of times, as the
    // checks on the loaded configuration show. The two entries differ in each field, so mixing
    // them up would be noticed.
    o.c->defects = {{5, 1, 3, machine::DefectOp::read, 0x10, 2}, {7, 0, 0, machine::DefectOp::format, 0x20, 0}};
    o.d = testsupport::DriveOptions{};
    o.d->cylinders = 10;
    o.d->heads = 4;
    o.d->sectors = 26;
    // No interleave means that the drive is left unformatted, which is why no formatted track is
    // found on it below.
    o.d->interleave = std::nullopt;
    // Declared outside the block so that the path outlives the machine and can be looked up after
    // its folder is gone.
    std::string dir;
    {
        testsupport::TempMachine pc(o);
        dir = pc.dir().string();
        const machine::MachineConfig c = pc.config();
        EXPECT_EQ(c.model, 0xFE);
        EXPECT_EQ(c.rom_byte, 0x00);
        EXPECT_EQ(c.video, machine::VideoKind::mono);
        EXPECT_EQ(c.fpu_kind, machine::FpuKind::none);
        EXPECT_FALSE(c.fpu_switch);
        EXPECT_EQ(c.printer_state.mode, machine::PrinterMode::fails_after);
        EXPECT_EQ(c.printer_state.fails_after, 12u);
        EXPECT_EQ(c.fixed_clock, o.clock);
        // Both drives are dereferenced from here on, so the test has to stop if one is missing.
        ASSERT_TRUE(c.disks[0] && c.disks[1]);
        EXPECT_EQ(c.disks[0]->cylinders, 20);
        EXPECT_EQ(c.disks[1]->sectors, 26);
        ASSERT_EQ(c.disks[0]->defects.size(), 2u);
        EXPECT_EQ(c.disks[0]->defects[0].sector, 3);
        EXPECT_EQ(c.disks[0]->defects[0].times, 2u);
        EXPECT_EQ(c.disks[0]->defects[1].op, machine::DefectOp::format);
        EXPECT_EQ(c.disks[0]->defects[1].status, 0x20);
        // each drive formatted as asked
        EXPECT_EQ(folder::inspect_drive(*c.disks[0]).formatted, 40u);
        // No interleave was set for this drive, so 3 is the default of DriveOptions. The 40
        // formatted tracks are 20 cylinders times 2 heads; the two defects do not lower that
        // number.
        EXPECT_EQ(folder::inspect_drive(*c.disks[0]).interleave, 3);
        EXPECT_EQ(folder::inspect_drive(*c.disks[1]).formatted, 0u);
        EXPECT_TRUE(fs::exists(pc.dir() / "cmos.bin"));
    }
    EXPECT_FALSE(fs::exists(dir));  // cleaned up
}

TEST(TempMachine, MarkedBadTracksAndNoDriveD) {
    testsupport::MachineOptions o;
    // Drive C is there by default and only needs changing, while D has to be asked for, so
    // disks[1] is empty here.
    o.c->cylinders = 10;
    o.c->marked_bad = {{3, 1}};
    testsupport::TempMachine pc(o);
    const machine::MachineConfig c = pc.config();
    EXPECT_FALSE(c.disks[1]);
    EXPECT_EQ(folder::inspect_drive(*c.disks[0]).with_bad_marks, 1u);
}

TEST(TempMachine, GivenCmosIsKeptAndReadBack) {
    testsupport::MachineOptions o;
    std::array<uint8_t, 64> regs{};
    // The largest value is 63 * 3 = 189, which fits in a byte, so all 64 registers differ and one
    // that is shifted, swapped or recomputed shows up.
    for (size_t i = 0; i < regs.size(); ++i) regs[i] = uint8_t(i * 3);
    o.cmos = regs;
    testsupport::TempMachine pc(o);
    EXPECT_EQ(pc.cmos(), regs);
}

// Run as the program under test. Function 00h of INT 17h prints the character in AL, then function
// 4Ch of INT 21h ends the program with AL as its exit code, so the return value below is not what
// the run reports.
int prints_and_traces(std::string_view) {
    platform::Regs r;
    r.ah = 0x00;
    r.al = 'H';
    platform::int17(r);
    r = {};
    r.ah = 0x4C;
    r.al = 3;
    platform::int21(r);
    return 0;
}

TEST(TempMachine, RunGivesPrinterOutputAndTrace) {
    testsupport::TempMachine pc;
    std::string trace;
    // The mask has the printer's bit alone. The program makes a DOS call as well, so its absence
    // from the trace shows the filter at work.
    auto r = pc.run(prints_and_traces, "", "", &trace, 1u << int(machine::Device::printer));
    // 3 comes from the DOS call. A 0 would mean that the call had come back and the function had
    // returned.
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(pc.printer_output(), "H");
    EXPECT_EQ(trace.rfind("{\"dev\":\"printer\"", 0), 0u) << trace;
    EXPECT_EQ(trace.find("\"dev\":\"dos\""), std::string::npos) << trace;
}

}  // namespace
