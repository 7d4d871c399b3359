/*
 * Drives the clock functions of INT 1Ah, AH 02h to 05h, and checks the registers, the clock,
 * cmos.bin and the trace. The helper call passes no machine, so one has to be current first: a
 * test that builds a bare Machine opens a MachineScope before it calls. A fixed clock makes
 * readings exact, and HandClock takes the host clock's place where time has to pass. A set is kept
 * as the distance from the host clock, in clock-offset, which the next machine on the same folder
 * loads.
 */
#include <gtest/gtest.h>

#include "machine/clock.h"
#include "machine/cmos.h"
#include "platform/bios.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using coretest::TempFolder;
using coretest::at;
using coretest::fixed_1987;
using platform::Regs;

namespace {
using namespace std::chrono;

Regs call(uint8_t ah, uint8_t ch = 0, uint8_t cl = 0, uint8_t dh = 0, uint8_t dl = 0) {
    Regs r;
    r.ah = ah;
    r.ch = ch;
    r.cl = cl;
    r.dh = dh;
    r.dl = dl;
    platform::int1a(r);
    return r;
}

// A host clock that a test moves by hand.
struct HandClock {
    sys_seconds t = at(2024, 3, 1, 12, 0, 0);
    // The lambda holds the object's address, not a copy of t, so a later change to t shows at the
    // clock's next read. A copied or moved HandClock would leave the source on the old object.
    machine::TimeSource source() {
        return [this] { return t; };
    }
};

}  // namespace

TEST(Clock, ReadsTimeAndDateInBcd) {
    CoreMachine m(fixed_1987);
    Regs t = call(0x02);
    EXPECT_EQ(t.ch, 0x10);
    EXPECT_EQ(t.cl, 0x30);
    EXPECT_EQ(t.dh, 0x59);
    EXPECT_EQ(t.dl, 0x00);
    EXPECT_FALSE(t.cf);
    Regs d = call(0x04);
    EXPECT_EQ(d.ch, 0x19);
    EXPECT_EQ(d.cl, 0x87);
    EXPECT_EQ(d.dh, 0x12);
    EXPECT_EQ(d.dl, 0x25);
    EXPECT_FALSE(d.cf);
}

TEST(Clock, AFixedClockStandsStillUntilSetThenStandsAtTheSetValue) {
    CoreMachine m(fixed_1987);
    HandClock host;
    m.m->clock().set_time_source(host.source());
    // Five hours pass on the host, yet the hour stays 10h: a fixed clock takes no time from its
    // source.
    host.t += hours{5};
    EXPECT_EQ(call(0x02).ch, 0x10);
    call(0x03, 0x08, 0x15, 0x00, 0x00);
    host.t += minutes{7};
    Regs t = call(0x02);
    EXPECT_EQ(t.ch, 0x08);
    EXPECT_EQ(t.cl, 0x15);
    EXPECT_EQ(t.dh, 0x00);
    Regs d = call(0x04);  // the date half is kept
    EXPECT_EQ(d.cl, 0x87);
    EXPECT_EQ(d.dl, 0x25);
    call(0x05, 0x20, 0x01, 0x02, 0x29);  // 29 Feb 2001 does not exist
    // 2000 is a leap year because 400 divides it, so this set is taken where the one before is
    // not.
    call(0x05, 0x20, 0x00, 0x02, 0x29);
    d = call(0x04);
    EXPECT_EQ(d.ch, 0x20);
    EXPECT_EQ(d.cl, 0x00);
    EXPECT_EQ(d.dh, 0x02);
    EXPECT_EQ(d.dl, 0x29);
    EXPECT_EQ(call(0x02).ch, 0x08);  // and the time half
}

TEST(Clock, InvalidSetsAreRefusedWithCarryAndChangeNothing) {
    struct Case { uint8_t ah, ch, cl, dh, dl; };
    // Each row has one bad value among good ones: hour 24, minute or second 60, month 0 or 13, day
    // 0, a day its month lacks, or a digit above 9 such as 1Ah, which is not BCD.
    const Case cases[] = {
        {0x03, 0x24, 0x00, 0x00, 0}, {0x03, 0x1A, 0x00, 0x00, 0}, {0x03, 0x12, 0x60, 0x00, 0},
        {0x03, 0x12, 0x00, 0x60, 0}, {0x03, 0x12, 0x0F, 0x00, 0}, {0x05, 0x19, 0x87, 0x13, 0x01},
        {0x05, 0x19, 0x87, 0x00, 0x01}, {0x05, 0x19, 0x87, 0x04, 0x31}, {0x05, 0x19, 0x87, 0x01, 0x00},
        {0x05, 0x1A, 0x87, 0x01, 0x01}, {0x05, 0x19, 0x8A, 0x01, 0x01}, {0x05, 0x19, 0x87, 0x02, 0x29},
    };
    for (const Case& c : cases) {
        CoreMachine m(fixed_1987);
        // Taken after the machine has started, because the start itself refreshes the clock
        // registers in the file.
        std::string before = m.folder.read("cmos.bin");
        Regs r = call(c.ah, c.ch, c.cl, c.dh, c.dl);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.ah) << " " << int(c.ch) << " " << int(c.cl) << " "
                                        << int(c.dh) << " " << int(c.dl));
        EXPECT_TRUE(r.cf);
        EXPECT_EQ(m.m->clock().now(), at(1987, 12, 25, 10, 30, 59));
        EXPECT_EQ(m.folder.read("cmos.bin"), before);
        EXPECT_FALSE(std::filesystem::exists(m.folder.dir() / "clock-offset"));
    }
}

TEST(Clock, ASetIsKeptAsAnOffsetForTheNextMachine) {
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image());
    machine::MachineConfig c = coretest::make_config(folder);  // host clock
    HandClock host;
    {
        machine::Machine m(c);
        m.clock().set_time_source(host.source());
        machine::MachineScope scope(m);
        EXPECT_FALSE(call(0x05, 0x19, 0x99, 0x12, 0x31).cf);
        // The date was set first and survives this call, so the clock now stands at 31 Dec 1999
        // 23:59:30. The 45 seconds added below, with no machine alive, carry it to 00:00:15 in
        // 2000.
        EXPECT_FALSE(call(0x03, 0x23, 0x59, 0x30, 0x00).cf);
    }
    host.t += seconds{45};
    machine::Machine m(c);
    m.clock().set_time_source(host.source());
    machine::MachineScope scope(m);
    EXPECT_EQ(m.clock().now(), at(2000, 1, 1, 0, 0, 15));  // the clock went on over midnight
    Regs d = call(0x04);
    EXPECT_EQ(d.ch, 0x20);
    EXPECT_EQ(d.cl, 0x00);
}

TEST(Clock, ASetUnderAFixedClockIsStillKept) {
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image());
    HandClock host;
    {
        machine::Machine m(fixed_1987(coretest::make_config(folder)));
        m.clock().set_time_source(host.source());
        // The set value is also measured against the host clock, so the second machine, built
        // without the fixed time, finds it again from the same source.
        m.clock().set(at(1990, 6, 1, 9, 0, 0));
    }
    machine::Machine m(coretest::make_config(folder));
    m.clock().set_time_source(host.source());
    EXPECT_EQ(m.clock().now(), at(1990, 6, 1, 9, 0, 0));
}

TEST(Clock, SetRefreshesTheClockRegistersOfTheFile) {
    CoreMachine m(fixed_1987);
    call(0x05, 0x20, 0x24, 0x02, 0x29);
    call(0x03, 0x13, 0x45, 0x07, 0x00);
    std::string file = m.folder.read("cmos.bin");
    EXPECT_EQ(uint8_t(file[0x00]), 0x07);
    EXPECT_EQ(uint8_t(file[0x02]), 0x45);
    EXPECT_EQ(uint8_t(file[0x04]), 0x13);
    // Days of the week count from Sunday as 1, so Thursday is 5.
    EXPECT_EQ(uint8_t(file[0x06]), 0x05);  // Thursday
    EXPECT_EQ(uint8_t(file[0x07]), 0x29);
    EXPECT_EQ(uint8_t(file[0x08]), 0x02);
    EXPECT_EQ(uint8_t(file[0x09]), 0x24);
    EXPECT_EQ(uint8_t(file[0x32]), 0x20);
}

TEST(Clock, OffsetFileDamagedIsRefusedAndMissingMeansNone) {
    for (std::string text : {"", "abc", "12x", "1e5", "99999999999999999999"}) {
        TempFolder folder;
        folder.write("cmos.bin", coretest::cmos_image());
        folder.write("clock-offset", text);
        try {
            machine::Machine m(coretest::make_config(folder));
            ADD_FAILURE() << "offset file '" << text << "' loaded";
        } catch (const machine::LoadError& e) {
            EXPECT_EQ(e.kind, machine::LoadError::damaged);
            EXPECT_EQ(e.file, folder.dir() / "clock-offset");
        }
        // The refusal has to come before the start's refresh of the clock registers, or these
        // bytes would differ.
        EXPECT_EQ(folder.read("cmos.bin"), coretest::cmos_image());  // nothing changed
    }
    TempFolder folder;
    folder.write("cmos.bin", coretest::cmos_image());
    folder.write("clock-offset", "-3600\n");
    machine::Machine m(coretest::make_config(folder));
    EXPECT_EQ(m.clock().offset_seconds(), -3600);
}

TEST(Clock, TraceHasTheResultsOfReadsAndTheValuesOfSets) {
    CoreMachine m(fixed_1987);
    m.take_trace();
    call(0x02);
    call(0x05, 0x19, 0x87, 0x12, 0x31);
    call(0x03, 0x25, 0x00, 0x00, 0x00);
    // The registers are BCD but the trace prints them in decimal: 59h seconds appear as 89. A read
    // has its results under ret, a set shows what was passed in, and the refused hour 25h adds cf.
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"clock\",\"ah\":2,\"ret\":{\"ch\":16,\"cl\":48,\"dh\":89,\"dl\":0}}\n"
              "{\"dev\":\"clock\",\"ah\":5,\"ch\":25,\"cl\":135,\"dh\":18,\"dl\":49}\n"
              "{\"dev\":\"clock\",\"ah\":3,\"ch\":37,\"cl\":0,\"dh\":0,\"dl\":0,\"cf\":1}\n");
}

TEST(ClockFields, Calendar) {
    machine::ClockTime t = machine::split_time(at(2000, 2, 29, 23, 59, 58));
    EXPECT_EQ(t.century, 20);
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.weekday, 3);  // Tuesday
    EXPECT_EQ(machine::join_time(t), at(2000, 2, 29, 23, 59, 58));
    // Year 1 with century 20 gives 29 Feb 2001, for which join_time returns no time.
    t.year = 1;
    EXPECT_FALSE(machine::join_time(t));
}
