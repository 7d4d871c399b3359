// The CMOS layout: type encoding, checksum, and the CMOS of a new machine.
#include <gtest/gtest.h>

#include "folder/cmos_image.h"
#include "folder/folder.h"

namespace {

namespace cm = folder::cmos;
namespace reg = platform::cmos;

// Checks how a machine's configuration is laid out in CMOS bytes. The first tests work on a zeroed
// image: drive types are unpacked and packed, a geometry is matched to a type number, and a
// checksum is stored. The later ones pass configurations built by with_drives and drive to
// default_cmos and read the registers of the image it returns. A fixed clock in those
// configurations makes the time registers predictable.
TEST(CmosLayout, FixedDiskTypesDecodeWithTheirExtendedRegisters) {
    struct Case {
        uint8_t r12, r19, r1a;
        int c, d;
    } cases[] = {
        {0xF3, 0x20, 0x00, 32, 3}, {0xF0, 0x05, 0x00, 15, 0}, {0x0F, 0x00, 0x30, 0, 15},
        {0xF0, 0x2F, 0x00, 47, 0}, {0x0A, 0x00, 0x00, 0, 10}, {0x37, 0x00, 0x00, 3, 7},
        {0xFF, 0x10, 0x2F, 16, 47}, {0xF0, 0x00, 0x00, 15, 0},
    };
    // C's type sits in the high nibble and D's in the low one. Nibble Fh sends the reader to the
    // drive's extended byte, which counts here at 10h, 20h and 2Fh; with 00h, 05h or 30h in it the
    // type stays 15. So F3h with 20h beside it gives 32 for C and 3 for D.
    for (const Case& k : cases) {
        cm::Image r{};
        r[reg::fixed_disks] = k.r12;
        r[reg::ext_type_c] = k.r19;
        r[reg::ext_type_d] = k.r1a;
        EXPECT_EQ(cm::fixed_disk_type(r, 0), k.c) << std::hex << int(k.r12);
        EXPECT_EQ(cm::fixed_disk_type(r, 1), k.d) << std::hex << int(k.r12);
    }
}

TEST(CmosLayout, StoringATypeIsTheReverse) {
    cm::Image r{};
    cm::set_fixed_disk_type(r, 0, 32);
    // D's nibble must go in without disturbing C's: Fh is already there from type 32, and the byte
    // becomes F3h.
    cm::set_fixed_disk_type(r, 1, 3);
    EXPECT_EQ(r[reg::fixed_disks], 0xF3);
    EXPECT_EQ(r[reg::ext_type_c], 0x20);
    EXPECT_EQ(r[reg::ext_type_d], 0x00);
    // The 20h left by type 32 has to be cleared as well, or the Fh nibble would still read back as
    // 32.
    cm::set_fixed_disk_type(r, 0, 15);  // nibble Fh, 00h beside it: reads back as 15
    EXPECT_EQ(r[reg::fixed_disks], 0xF3);
    EXPECT_EQ(r[reg::ext_type_c], 0x00);
    EXPECT_EQ(cm::fixed_disk_type(r, 0), 15);
    cm::set_fixed_disk_type(r, 1, 47);
    EXPECT_EQ(r[reg::fixed_disks], 0xFF);
    EXPECT_EQ(r[reg::ext_type_d], 0x2F);
}

TEST(CmosLayout, TheLowestStandardTypeOfAGeometry) {
    EXPECT_EQ(cm::disk_type_for(615, 4, 17), 2);  // not 6
    EXPECT_EQ(cm::disk_type_for(733, 5, 17), 8);  // not 20 or 22
    EXPECT_EQ(cm::disk_type_for(306, 4, 17), 1);  // not 23
    EXPECT_EQ(cm::disk_type_for(612, 4, 17), 16);
    EXPECT_EQ(cm::disk_type_for(1024, 7, 17), 19);
    // 47 is the answer when no standard type matches cylinders, heads and sectors together.
    EXPECT_EQ(cm::disk_type_for(615, 4, 26), 47);  // geometry right, sectors not
    EXPECT_EQ(cm::disk_type_for(615, 5, 17), 47);
    // 15 cannot be a geometry of its own, since nibble Fh is what points to the extended byte.
    EXPECT_FALSE(cm::standard_disk_type(15));
}

TEST(CmosLayout, ChecksumOfTheWorkedExample) {
    cm::Image r{};
    r[0x10] = 0x21;
    r[0x12] = 0x20;
    r[0x14] = 0x61;
    r[0x15] = 0x80;
    r[0x16] = 0x02;
    r[0x18] = 0x01;
    r[0x30] = 0x55;  // outside the sum, as are the clock registers
    r[0x00] = 0x59;
    // 21h + 20h + 61h + 80h + 02h + 01h = 125h, stored as high byte 01h and low byte 25h. Counting
    // the 55h too would give 17Ah.
    cm::store_checksum(r);
    EXPECT_EQ(r[reg::checksum_high], 0x01);
    EXPECT_EQ(r[reg::checksum_low], 0x25);
}

machine::MachineConfig with_drives(std::optional<machine::DriveSpec> c, std::optional<machine::DriveSpec> d) {
    machine::MachineConfig m = folder::default_config("/nowhere");
    // An empty optional takes away the drive in that position, whatever the default configuration
    // put there.
    m.disks[0] = c;
    m.disks[1] = d;
    m.fixed_clock = std::chrono::sys_days{std::chrono::year{1987} / 12 / 25} + std::chrono::hours{23} +
                    std::chrono::minutes{59} + std::chrono::seconds{5};
    return m;
}

machine::DriveSpec drive(uint16_t c, uint8_t h, uint8_t s) {
    machine::DriveSpec d;
    d.cylinders = c;
    d.heads = h;
    d.sectors = s;
    return d;
}

TEST(DefaultCmos, ConfigurationForEachMachine) {
    struct Case {
        const char* what;
        machine::MachineConfig config;
        uint8_t r12, r19, r1a, r14;
    };
    machine::MachineConfig mono = with_drives(drive(615, 4, 17), std::nullopt);
    mono.video = machine::VideoKind::mono;
    machine::MachineConfig no_fpu = with_drives(drive(615, 4, 17), std::nullopt);
    no_fpu.fpu_kind = machine::FpuKind::none;
    // Copied from no_fpu, so the two rows differ in the coprocessor alone.
    machine::MachineConfig emulated = no_fpu;
    emulated.fpu_kind = machine::FpuKind::emulated;
    // Type 16 does not fit a nibble, so C gets Fh with 10h in its extended byte while D's type 8
    // stays in the low nibble: F8h. The equipment byte ignores fixed disks; it goes from 23h to
    // 21h without a coprocessor and to 33h for mono. An emulated coprocessor counts as present.
    const Case cases[] = {
        {"type 2", with_drives(drive(615, 4, 17), std::nullopt), 0x20, 0x00, 0x00, 0x23},
        {"type 47", with_drives(drive(615, 4, 26), std::nullopt), 0xF0, 0x2F, 0x00, 0x23},
        {"types 16 and 8", with_drives(drive(612, 4, 17), drive(733, 5, 17)), 0xF8, 0x10, 0x00, 0x23},
        {"D alone", with_drives(std::nullopt, drive(1024, 16, 63)), 0x0F, 0x00, 0x2F, 0x23},
        {"no drives", with_drives(std::nullopt, std::nullopt), 0x00, 0x00, 0x00, 0x23},
        {"mono", mono, 0x20, 0x00, 0x00, 0x33},
        {"no coprocessor", no_fpu, 0x20, 0x00, 0x00, 0x21},
        {"emulated coprocessor", emulated, 0x20, 0x00, 0x00, 0x23},
    };
    for (const Case& k : cases) {
        cm::Image r = folder::default_cmos(k.config);
        EXPECT_EQ(r[reg::fixed_disks], k.r12) << k.what;
        EXPECT_EQ(r[reg::ext_type_c], k.r19) << k.what;
        EXPECT_EQ(r[reg::ext_type_d], k.r1a) << k.what;
        EXPECT_EQ(r[reg::equipment], k.r14) << k.what;
        EXPECT_EQ(r[reg::diskettes], 0x20) << k.what;
        // Memory sizes are in KB and split over two registers: 640 is 0280h, 384 is 0180h.
        EXPECT_EQ(cm::word(r, reg::base_low), 640) << k.what;
        EXPECT_EQ(cm::word(r, reg::ext_low), 384) << k.what;
        EXPECT_EQ(cm::word(r, reg::ext_copy_low), 384) << k.what;
        EXPECT_EQ(cm::stored_checksum(r), cm::checksum(r)) << k.what;
    }
}

TEST(DefaultCmos, ClockRegistersInBcdFromTheMachinesClock) {
    cm::Image r = folder::default_cmos(with_drives(std::nullopt, std::nullopt));
    // BCD keeps the decimal digits as hex digits, so minute 59 is 59h and not 3Bh. The year is
    // split in two, 1987 becoming 87h here and 19h in the century register.
    EXPECT_EQ(r[reg::seconds], 0x05);
    EXPECT_EQ(r[reg::minutes], 0x59);
    EXPECT_EQ(r[reg::hours], 0x23);
    EXPECT_EQ(r[reg::day], 0x25);
    EXPECT_EQ(r[reg::month], 0x12);
    EXPECT_EQ(r[reg::year], 0x87);
    EXPECT_EQ(r[reg::century], 0x19);
    EXPECT_EQ(r[reg::weekday], 0x06);  // a Friday, Sunday being 1
    EXPECT_EQ(r[reg::status_a], 0x26);
    EXPECT_EQ(r[reg::status_b], 0x02);
    EXPECT_EQ(r[reg::status_d], 0x80);
}

}  // namespace
