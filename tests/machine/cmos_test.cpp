/*
 * Checks the 64 CMOS registers through ports 70h and 71h, through the Cmos object, and in
 * cmos.bin, where the byte offset is the register number. Ordinary registers keep what is written,
 * while the clock registers show the machine's clock in BCD, and a write to one sets that clock.
 * The file follows a write at once and takes the clock registers at a successful start and again
 * when the machine ends.
 */
#include <gtest/gtest.h>

#include "machine/clock.h"
#include "machine/cmos.h"
#include "platform/ports.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using coretest::TempFolder;
using coretest::at;
using coretest::fixed_1987;

namespace {
using namespace std::chrono;

// Port 71h acts on the register last selected through 70h, so the select has to come first. Both
// helpers select anew and do not depend on an earlier call.
uint8_t cmos_read(uint8_t reg) {
    platform::port_out(0x70, reg);
    return platform::port_in(0x71);
}

void cmos_write(uint8_t reg, uint8_t value) {
    platform::port_out(0x70, reg);
    platform::port_out(0x71, value);
}

}  // namespace

TEST(Cmos, WritesThroughToTheFileInRegisterOrder) {
    CoreMachine m(fixed_1987);
    cmos_write(0x12, 0x20);
    // Read while the machine still runs, so the byte cannot have waited for its end to be written.
    EXPECT_EQ(uint8_t(m.folder.read("cmos.bin")[0x12]), 0x20);
    cmos_write(0x2E, 0x01);
    cmos_write(0x2F, 0x25);
    cmos_write(0x3F, 0x77);
    std::string file = m.folder.read("cmos.bin");
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(uint8_t(file[0x2E]), 0x01);
    EXPECT_EQ(uint8_t(file[0x2F]), 0x25);
    EXPECT_EQ(uint8_t(file[0x3F]), 0x77);
    EXPECT_EQ(uint8_t(file[0x13]), 0x00);
    EXPECT_EQ(cmos_read(0x12), 0x20);
}

TEST(Cmos, RegistersSurviveIntoTheNextMachine) {
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image(0));
    machine::MachineConfig c = fixed_1987(coretest::make_config(folder));
    {
        machine::Machine m(c);
        m.cmos().set_reg(0x14, 0x23);
    }
    // The first machine is gone by now, so the value can have come only through the file.
    machine::Machine m(c);
    EXPECT_EQ(m.cmos().reg(0x14), 0x23);
}

TEST(Cmos, Bit7OfThePortSelectIsIgnored) {
    CoreMachine m(fixed_1987);
    // 80h | 14h is 94h; without bit 7 it selects register 14h.
    cmos_write(0x80 | 0x14, 0x61);
    EXPECT_EQ(cmos_read(0x14), 0x61);
    EXPECT_EQ(uint8_t(m.folder.read("cmos.bin")[0x14]), 0x61);
}

TEST(Cmos, AFileOfAnotherSizeOrNoneIsRefused) {
    // 63 and 65 lie one byte to either side of the valid size of 64.
    for (size_t size : {0u, 63u, 65u}) {
        TempFolder folder;
        folder.write("cmos.bin", std::string(size, '\0'));
        machine::MachineConfig c = coretest::make_config(folder);
        try {
            machine::Machine m(c);
            ADD_FAILURE() << "a cmos.bin of " << size << " bytes loaded";
        } catch (const machine::LoadError& e) {
            EXPECT_EQ(e.kind, machine::LoadError::damaged);
            EXPECT_EQ(e.file, c.cmos_file);
            EXPECT_NE(e.fault.find(std::to_string(size) + " bytes"), std::string::npos) << e.fault;
        }
        EXPECT_EQ(folder.read("cmos.bin").size(), size);  // untouched
    }
    TempFolder folder;
    try {
        machine::Machine m(coretest::make_config(folder));
        ADD_FAILURE() << "a missing cmos.bin loaded";
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::missing);
        EXPECT_EQ(e.file, folder.dir() / "cmos.bin");
        EXPECT_EQ(e.fault, "missing");
    }
}

TEST(Cmos, ClockRegistersFollowTheClockAndTheFileIsRefreshedAtStart) {
    CoreMachine m(fixed_1987);
    struct Case { uint8_t reg, value; };
    // Register 06h holds 6 because 25 Dec 1987 was a Friday, counting from Sunday as 1.
    for (Case c : {Case{0x00, 0x59}, Case{0x02, 0x30}, Case{0x04, 0x10}, Case{0x06, 0x06}, Case{0x07, 0x25},
                   Case{0x08, 0x12}, Case{0x09, 0x87}, Case{0x32, 0x19}}) {
        EXPECT_EQ(cmos_read(c.reg), c.value) << std::hex << int(c.reg);
        EXPECT_EQ(uint8_t(m.folder.read("cmos.bin")[c.reg]), c.value) << std::hex << int(c.reg);
    }
}

// A running clock moves on during a run; the machine's end brings the
// clock registers of the file up to the time it stopped at.
TEST(Cmos, TheFileTakesTheClockRegistersAgainWhenTheMachineEnds) {
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image(0));
    // Declared ahead of the machine because the source refers to it and the machine's destructor
    // reads the clock once more.
    sys_seconds host = at(1990, 6, 1, 9, 0, 0);
    {
        machine::Machine m(coretest::make_config(folder));  // host clock, no offset
        m.clock().set_time_source([&] { return host; });
        // Nothing uses the clock after this, so the 10:15:07 in the file must come from the
        // machine's end.
        host += minutes{75} + seconds{7};
    }
    std::string file = folder.read("cmos.bin");
    EXPECT_EQ(uint8_t(file[0x00]), 0x07);
    EXPECT_EQ(uint8_t(file[0x02]), 0x15);
    EXPECT_EQ(uint8_t(file[0x04]), 0x10);
    EXPECT_EQ(uint8_t(file[0x07]), 0x01);
    EXPECT_EQ(uint8_t(file[0x08]), 0x06);
    EXPECT_EQ(uint8_t(file[0x09]), 0x90);
    EXPECT_EQ(uint8_t(file[0x32]), 0x19);
}

TEST(Cmos, AClockRegisterWriteSetsTheClock) {
    CoreMachine m(fixed_1987);
    cmos_write(0x09, 0x91);
    EXPECT_EQ(cmos_read(0x09), 0x91);
    EXPECT_EQ(uint8_t(m.folder.read("cmos.bin")[0x09]), 0x91);
    // The weekday was not written: it follows from the new date.
    EXPECT_EQ(cmos_read(0x06), 0x04);  // 25 Dec 1991 was a Wednesday
    cmos_write(0x04, 0x24);            // no such hour: not taken
    EXPECT_EQ(cmos_read(0x04), 0x10);
}

TEST(Cmos, StatusAKeepsTheWrittenByteButNeverReadsAnUpdate) {
    CoreMachine m(fixed_1987);
    cmos_write(0x0A, 0xA6);
    EXPECT_EQ(uint8_t(m.folder.read("cmos.bin")[0x0A]), 0xA6);
    // Bit 7 of this register means an update is in progress. It reads as 0, A6h giving 26h, since
    // a program waiting for it to clear would otherwise wait without end.
    EXPECT_EQ(cmos_read(0x0A), 0x26);
}

TEST(Cmos, TheMachinesOwnAccessIsNotTracedAsPortCalls) {
    CoreMachine m(fixed_1987);
    m.take_trace();
    m.m->cmos().set_reg(0x10, 0x21);
    EXPECT_EQ(m.m->cmos().reg(0x10), 0x21);
    EXPECT_EQ(m.take_trace(), "");
}

TEST(Cmos, AMachineThatFailsToLoadLeavesTheClockBytesAlone) {
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image(0));
    machine::MachineConfig c = fixed_1987(coretest::make_config(folder));
    machine::DriveSpec drive;
    drive.image = folder.dir() / "disk-c.img";  // not there
    drive.track_store = folder.dir() / "disk-c.tracks";
    c.disks[0] = drive;
    // The clock registers may be refreshed only once the drives have loaded. A refresh before that
    // would change cmos.bin for a machine that never came to be.
    EXPECT_THROW(machine::Machine m(c), machine::LoadError);
    EXPECT_EQ(folder.read("cmos.bin"), coretest::cmos_image(0));
}
