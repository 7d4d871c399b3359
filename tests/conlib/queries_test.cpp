// Machine and fixed-disk queries on machines of each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "conlib/queries.h"
#include "machine/machine.h"
#include "platform/ports.h"
#include "tests/support/temp_machine.h"

namespace {

using conlib::Flag;

// A machine that the platform calls of this test go to.
struct OnMachine {
    // Members are built in declared order: the temporary machine, then the machine from its
    // configuration, then the scope that takes platform calls to it. Reordering the fields would
    // build one from another that does not exist yet. Teardown runs in reverse, so the scope ends
    // first.
    explicit OnMachine(const testsupport::MachineOptions& o) : tm(o), m(tm.config()), scope(m) {}
    testsupport::TempMachine tm;
    machine::Machine m;
    machine::MachineScope scope;
};

testsupport::MachineOptions with_model(uint8_t model) {
    testsupport::MachineOptions o;
    o.model = model;
    return o;
}

// FBh is the one byte here that comes back changed, as FEh. FAh has no special case and must pass
// through as it is.
TEST(MachineModel, LaterXtReadsAsXt) {
    const struct {
        uint8_t byte, model;
    } cases[] = {{0xFB, 0xFE}, {0xFC, 0xFC}, {0xFE, 0xFE}, {0xFF, 0xFF}, {0xFA, 0xFA}};
    for (const auto& c : cases) {
        OnMachine on(with_model(c.byte));
        EXPECT_EQ(conlib::get_machine_model(), c.model) << int(c.byte);
    }
}

testsupport::DriveOptions drive(uint16_t cylinders, uint8_t heads, uint8_t sectors) {
    testsupport::DriveOptions d;
    d.cylinders = cylinders;
    d.heads = heads;
    d.sectors = sectors;
    d.interleave = std::nullopt;
    return d;
}

TEST(DriveGeometry, CylinderCountIsTheHighestPlusOne) {
    testsupport::MachineOptions o;
    o.c = drive(616, 4, 17);   // BIOS highest 614
    o.d = drive(257, 16, 63);  // BIOS highest 255
    OnMachine on(o);
    const conlib::DriveGeometry c = conlib::get_drive_geometry(0x80);
    EXPECT_EQ(c.packed, 0x6791);  // 615 = 267h: 67h high, 10b in bits 7-6, 17 sectors
    EXPECT_EQ(c.highest_head, 3);
    EXPECT_EQ(c.drive, 0x80);
    EXPECT_EQ(c.flag, Flag::clear);
    // The highest cylinder, 255, is FFh, so adding one wraps the low byte to 00h. The carry
    // becomes 40h in the other byte, and 40h | 3Fh = 7Fh.
    const conlib::DriveGeometry d = conlib::get_drive_geometry(0x81);
    EXPECT_EQ(d.packed, 0x007F);  // 256: carry into bits 7-6, 63 sectors
    EXPECT_EQ(d.highest_head, 15);
    EXPECT_EQ(d.drive, 0x81);  // the caller's number, not the count of drives
}

TEST(DriveGeometry, ReadsTheParametersOnce) {
    OnMachine on(testsupport::MachineOptions{});
    std::ostringstream trace;
    on.m.trace().set_output(&trace);
    on.m.trace().set_devices(1u << int(machine::Device::disk));
    conlib::get_drive_geometry(0x80);
    const std::string t = trace.str();
    // Each traced call ends in a newline, so a second disk call of any kind would make the count
    // 2.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 1) << t;
    EXPECT_NE(t.find("\"ah\":8"), std::string::npos) << t;
    // The stream is declared after the machine and is destroyed before it, so it is detached here
    // to leave no pointer to a dead stream.
    on.m.trace().set_output(nullptr);
}

// Port 70h selects the register that port 71h then writes, so the two writes cannot be swapped.
// The high four bits of the value stand for drive C and the low four for drive D. An OnMachine
// must be alive, since the ports are those of the machine in scope.
void set_disk_types(uint8_t value) {
    platform::port_out(0x70, 0x12);
    platform::port_out(0x71, value);
}

TEST(DriveInstalled, AtClassReadsCmosRegister12h) {
    const struct {
        uint8_t model, types;
        Flag c, d;
    } cases[] = {
        {0xFC, 0x20, Flag::clear, Flag::set}, {0xFC, 0x02, Flag::set, Flag::clear},
        {0xFC, 0x00, Flag::set, Flag::set},   {0xFC, 0xF1, Flag::clear, Flag::clear},
        {0xFF, 0x20, Flag::clear, Flag::set},  // any model but FEh asks the CMOS
    };
    for (const auto& c : cases) {
        OnMachine on(with_model(c.model));
        set_disk_types(c.types);
        EXPECT_EQ(conlib::drive_installed(0x80), c.c) << std::hex << int(c.types);
        EXPECT_EQ(conlib::drive_installed(0x81), c.d) << std::hex << int(c.types);
    }
}

TEST(DriveInstalled, AtClassSelectsRegister12hThenReadsTheDataPort) {
    OnMachine on(with_model(0xFC));
    // Done before the trace is attached, so that these two port writes stay out of the exact text
    // compared below.
    set_disk_types(0x20);
    std::ostringstream trace;
    on.m.trace().set_output(&trace);
    on.m.trace().set_devices(1u << int(machine::Device::port));
    conlib::drive_installed(0x81);
    EXPECT_EQ(trace.str(),
              "{\"dev\":\"port\",\"op\":\"out\",\"port\":112,\"value\":18}\n"
              "{\"dev\":\"port\",\"op\":\"in\",\"port\":113,\"value\":32}\n");
    on.m.trace().set_output(nullptr);
}

TEST(DriveInstalled, XtClassCountsTheDrives) {
    struct Case {
        bool c, d;
        Flag flag_c, flag_d;
    };
    const Case cases[] = {{true, false, Flag::clear, Flag::set},
                          {true, true, Flag::clear, Flag::clear},
                          {false, false, Flag::set, Flag::set},
                          // One drive counted: only drive C is taken as there.
                          {false, true, Flag::clear, Flag::set}};
    for (const Case& k : cases) {
        testsupport::MachineOptions o = with_model(0xFE);
        // The default options already hold a drive C, so only the cases without one have to change
        // it.
        if (!k.c) o.c.reset();
        if (k.d) o.d = drive(306, 4, 17);
        OnMachine on(o);
        set_disk_types(0x00);  // never looked at on the XT
        EXPECT_EQ(conlib::drive_installed(0x80), k.flag_c) << k.c << k.d;
        EXPECT_EQ(conlib::drive_installed(0x81), k.flag_d) << k.c << k.d;
    }
}

TEST(DriveInstalled, LaterXtCountsTheDrivesToo) {
    testsupport::MachineOptions o = with_model(0xFB);
    OnMachine on(o);
    // 22h claims both drives while just one is fitted. A set flag for 81h therefore shows that the
    // count decided and not the CMOS.
    set_disk_types(0x22);
    EXPECT_EQ(conlib::drive_installed(0x80), Flag::clear);
    EXPECT_EQ(conlib::drive_installed(0x81), Flag::set);
}

}  // namespace
