/*
 * Makes the platform calls a program would make (far reads and jumps, ports, the machine status
 * word, busy waits) and checks both their results and the trace lines they leave. The calls name
 * no machine, so each test first builds a CoreMachine, which holds a MachineScope while they run.
 * Its optional argument adjusts the configuration before the machine is made. take_trace also
 * empties the trace, so tests that compare it call it once beforehand to drop earlier lines.
 */
#include <gtest/gtest.h>

#include "machine/system.h"
#include "platform/bios.h"
#include "platform/fpu.h"
#include "platform/ports.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using coretest::ends_program;
using machine::EndReason;

namespace {
machine::MachineConfig xt(machine::MachineConfig c) {
    c.model = 0xFE;
    c.rom_byte = 0x11;
    return c;
}
machine::MachineConfig xt_without_switch(machine::MachineConfig c) {
    c = xt(c);
    c.fpu_switch = false;
    return c;
}
}  // namespace

TEST(System, RomBytes) {
    CoreMachine m;
    EXPECT_EQ(platform::read_far_byte(0xF000, 0xFFFE), 0xFC);
    // Both pairs name one byte: 0xF0000 + 0xFFFE and 0xFFFF0 + 0x000E are each 0xFFFFE.
    EXPECT_EQ(platform::read_far_byte(0xFFFF, 0x000E), 0xFC);
    EXPECT_EQ(platform::read_far_byte(0xF800, 0x004A), 0x32);
    // The same offset under another segment is another address, 0xF004A instead of 0xF804A, and
    // does not hold the configured ROM byte.
    EXPECT_EQ(platform::read_far_byte(0xF000, 0x004A), 0xFF);
    // Built while m is still alive: from here the platform calls reach x.
    CoreMachine x(xt);
    EXPECT_EQ(platform::read_far_byte(0xF000, 0xFFFE), 0xFE);
    EXPECT_EQ(platform::read_far_byte(0xF800, 0x004A), 0x11);
}

TEST(System, FarReadsAreTracedWithTheirAddressAndValue) {
    CoreMachine m;
    m.take_trace();
    platform::read_far_byte(0xF000, 0xFFFE);
    platform::read_far_byte(0xF800, 0x004A);
    // Trace numbers are decimal: 61440:65534 is F000:FFFE, and 252 is the 0xFC read there.
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"system\",\"event\":\"far_read\",\"segment\":61440,\"offset\":65534,\"value\":252}\n"
              "{\"dev\":\"system\",\"event\":\"far_read\",\"segment\":63488,\"offset\":74,\"value\":50}\n");
}

TEST(System, PowerOnEntryRestarts) {
    CoreMachine m;
    m.take_trace();
    // far_jump does not return; it throws the ProgramEnd that ends_program catches. A jump to
    // F000:E05B is traced bare, the other with its target, 0x1234 as 4660 and 0x0010 as 16.
    EXPECT_EQ(ends_program([] { platform::far_jump(0xF000, 0xE05B); }).reason, EndReason::restart);
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"system\",\"event\":\"restart\"}\n");
    EXPECT_EQ(ends_program([] { platform::far_jump(0x1234, 0x0010); }).reason, EndReason::restart);
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"system\",\"event\":\"restart\",\"segment\":4660,\"offset\":16}\n");
}

TEST(System, BusyWaitGoesToTheHost) {
    CoreMachine m;
    m.take_trace();
    platform::busy_wait(655360);
    EXPECT_EQ(m.host.waited, 655360u);
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"system\",\"event\":\"busy_wait\",\"iterations\":655360}\n");
}

TEST(System, XtSwitchNibbles) {
    struct Case {
        machine::MachineConfig (*cfg)(machine::MachineConfig);
        uint8_t port61;
        uint8_t port62;
    };
    // Bit 3 of port 0x61 picks the nibble port 0x62 returns. The coprocessor switch shows only in
    // the low one, 0x0E against 0x0C, so both XT setups read 0x02 with the bit set.
    const Case cases[] = {
        {xt, 0x00, 0x0E},                 // low nibble: coprocessor switch on (bit 1)
        {xt_without_switch, 0x00, 0x0C},  // and off
        {xt, 0x08, 0x02},                 // high nibble: colour in 80 columns, one diskette
        {xt_without_switch, 0x08, 0x02},
        {nullptr, 0x00, 0xFF},            // the AT has no switch port
    };
    for (const Case& c : cases) {
        CoreMachine m(c.cfg);
        platform::port_out(0x61, c.port61);
        EXPECT_EQ(platform::port_in(0x61), c.port61);
        EXPECT_EQ(platform::port_in(0x62), c.port62);
    }
}

TEST(System, XtCoprocessorSwitchAsTheProgramReadsIt) {
    for (bool fitted : {true, false}) {
        CoreMachine m(fitted ? xt : xt_without_switch);
        uint8_t b = platform::port_in(0x61);
        // Clears only bit 3, keeping the port's other bits, to select the low nibble. Bit 1 is
        // then the switch: 0x0E >> 1 & 1 is 1, and 0x0C gives 0.
        platform::port_out(0x61, b & ~0x08);
        EXPECT_EQ((platform::port_in(0x62) >> 1 & 1) != 0, fitted);
    }
}

TEST(System, PortTraceAndEmptyBus) {
    CoreMachine m;
    m.take_trace();
    platform::port_out(0x70, 0x12);
    EXPECT_EQ(platform::port_in(0x300), 0xFF);
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"port\",\"op\":\"out\",\"port\":112,\"value\":18}\n"
              "{\"dev\":\"port\",\"op\":\"in\",\"port\":768,\"value\":255}\n");
}

TEST(System, MachineStatusWord) {
    CoreMachine m;
    m.take_trace();
    EXPECT_EQ(platform::smsw(), 0xFFF0);
    platform::lmsw(0xFFF2);
    EXPECT_EQ(platform::smsw(), 0xFFF2);
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"msw\",\"op\":\"smsw\",\"value\":65520}\n"
              "{\"dev\":\"msw\",\"op\":\"lmsw\",\"value\":65522}\n"
              "{\"dev\":\"msw\",\"op\":\"smsw\",\"value\":65522}\n");
    platform::lmsw(0x0000);  // the upper bits read as ones
    EXPECT_EQ(platform::smsw(), 0xFFF0);
    // This comes last because bit 0 cannot be cleared again on this machine; bit 1, set by 0xFFF2
    // above, was cleared by loading zero.
    platform::lmsw(0xFFF1);
    platform::lmsw(0xFFF0);  // PE stays once set
    EXPECT_EQ(platform::smsw(), 0xFFF1);
}
