// The hardware encodings the machine, the folder code and the programs
// share: BCD, the CMOS fields, the packed cylinder word.
#include <gtest/gtest.h>

#include <array>

#include "platform/encodings.h"

using namespace platform::cmos;
using platform::bcd_value;
using platform::is_bcd;
using platform::to_bcd;

TEST(Bcd, BothWays) {
    EXPECT_EQ(to_bcd(59), 0x59);
    EXPECT_EQ(to_bcd(0), 0x00);
    EXPECT_EQ(to_bcd(99), 0x99);
    EXPECT_EQ(bcd_value(0x87), 87);
    EXPECT_TRUE(is_bcd(0x87));
    EXPECT_FALSE(is_bcd(0x1A));
    EXPECT_FALSE(is_bcd(0xA1));
    // The test is that no range check takes place: the high digit counts tens and the low digit is
    // added as it is, so 0x1A gives 1 * 10 + 10 = 20, even though is_bcd refuses it.
    EXPECT_EQ(bcd_value(0x1A), 20);  // the digits as stored
}

TEST(CmosEncoding, ClockRegisters) {
    for (int i = 0; i < register_count; ++i) {
        // Expected set: the even registers 0x00, 0x02 and 0x04, then 0x06 to 0x09 without a gap,
        // and 0x32 on its own. The odd ones below 0x06 are the alarm fields and do not count.
        const bool clock = i <= 0x09 ? i % 2 == 0 || i >= 0x06 : i == 0x32;
        EXPECT_EQ(is_clock_register(uint8_t(i)), clock) << i;
    }
}

TEST(CmosEncoding, DiskNibblesOfRegister12h) {
    EXPECT_EQ(disk_nibble(0xF3, 0), 0x0F);
    EXPECT_EQ(disk_nibble(0xF3, 1), 0x03);
    // Drive 0 sits in the high nibble and drive 1 in the low one. Writing one must keep the other,
    // so 0xF3 becomes 0x23 here.
    EXPECT_EQ(with_disk_nibble(0xF3, 0, 0x02), 0x23);
    EXPECT_EQ(with_disk_nibble(0xF3, 1, 0x0F), 0xFF);
    EXPECT_EQ(disk_nibbles(0x02, 0x0F), 0x2F);
    EXPECT_EQ(ext_type_register(0), 0x19);
    EXPECT_EQ(ext_type_register(1), 0x1A);
}

TEST(CmosEncoding, StoredFixedDiskTypes) {
    struct Case { uint8_t nibble, ext, type; };
    // A nibble below 15 is the type itself and the extended byte is ignored, as in {3, 0x20, 3}.
    // Nibble 0xF defers to the extended byte, but values below 16 or above 47 there fall back to
    // type 15.
    for (Case c : {Case{0, 0, 0}, {1, 0, 1}, {3, 0x20, 3}, {14, 0, 14}, {0xF, 0x20, 32},
                   {0xF, 0x05, 15}, {0xF, 0x30, 15}, {0xF, 0x00, 15}, {0xF, 0x10, 16},
                   {0xF, 0x2F, 47}, {0xF, 0x0F, 15}}) {
        EXPECT_EQ(disk_type_of(c.nibble, c.ext), c.type) << int(c.nibble) << " " << int(c.ext);
    }
}

TEST(CmosEncoding, FixedDiskTypesStoredAndReadBack) {
    struct Case { uint8_t type, nibble, ext; };
    // Type 15 is the edge: it needs nibble 0xF like the extended types, yet stores 0 in the
    // extended byte. From 16 up that byte holds the type.
    for (Case c : {Case{0, 0, 0}, {3, 3, 0}, {14, 14, 0}, {15, 0xF, 0}, {16, 0xF, 16},
                   {32, 0xF, 0x20}, {47, 0xF, 0x2F}}) {
        DiskTypeCode code = encode_disk_type(c.type);
        EXPECT_EQ(code.nibble, c.nibble) << int(c.type);
        EXPECT_EQ(code.ext_type, c.ext) << int(c.type);
        EXPECT_EQ(disk_type_of(code.nibble, code.ext_type), c.type);
    }
}

TEST(CmosEncoding, EquipmentByteRecordedInFourSteps) {
    // 0Ch with one diskette drive, a colour card in 80 columns and a coprocessor.
    uint8_t eq = 0x0C;
    // The field holds the number of drives less one, so 0 stands for one drive. The byte then goes
    // 0x0C, 0x2C, 0x2E and finally 0x23, as the last step clears bits 2 and 3 and sets bit 0.
    eq = with_diskette_count(eq, 0);
    eq = with_video(eq, 2);
    eq = with_coprocessor(eq, true);
    eq = finished_equipment(eq);
    EXPECT_EQ(eq, 0x23);

    EXPECT_EQ(with_diskette_count(0x00, 1) & 0xC0, 0x40);
    EXPECT_EQ(with_diskette_count(0xFF, 0), 0x3F);
    EXPECT_EQ(with_video(0xFF, 0), 0xCF);
    EXPECT_EQ(with_video(0x00, 3), 0x30);
    EXPECT_EQ(with_coprocessor(0xFF, false), 0xFD);
    EXPECT_EQ(finished_equipment(0xFF), 0xF3);
    EXPECT_EQ(finished_equipment(0x00), 0x01);
}

TEST(CmosEncoding, ChecksumWorkedExample) {
    std::array<uint8_t, 30> regs{};
    // Index 0 of the array is register 0x10, hence the subtraction.
    regs[0x10 - 0x10] = 0x21;
    regs[0x12 - 0x10] = 0x20;
    regs[0x14 - 0x10] = 0x61;
    regs[0x15 - 0x10] = 0x80;
    regs[0x16 - 0x10] = 0x02;
    regs[0x18 - 0x10] = 0x01;
    EXPECT_EQ(config_checksum(regs.data()), 0x0125);
    std::array<uint8_t, 30> full;
    full.fill(0xFF);
    // The sum is 7650, or 0x1DE2, which shows that carries out of the low byte are kept.
    EXPECT_EQ(config_checksum(full.data()), 30 * 0xFF);
}

TEST(CmosEncoding, ChecksumRange) {
    EXPECT_EQ(checksum_first, 0x10);
    EXPECT_EQ(checksum_last, 0x2D);
    EXPECT_EQ(checksum_count, 30);
    EXPECT_EQ(checksum_high, checksum_last + 1);
}

TEST(PackedCylinder, BothWaysWithTheSectorField) {
    using namespace platform::disk;
    struct Case { uint16_t cylinder, packed; };
    // The low eight cylinder bits go in the high byte and bits 8 and 9 in bits 6 and 7. For 769,
    // or 0x301, that is 0x01 and 0xC0, giving 0x01C0.
    for (Case c : {Case{0, 0x0000}, {255, 0xFF00}, {256, 0x0040}, {769, 0x01C0}, {1023, 0xFFC0}}) {
        EXPECT_EQ(pack_cylinder(c.cylinder), c.packed) << c.cylinder;
        // All six sector bits are set here, and none may leak into the cylinder.
        EXPECT_EQ(cylinder_of(uint16_t(c.packed | 0x3F)), c.cylinder) << c.cylinder;
        EXPECT_EQ(sector_of(uint16_t(c.packed | 0x11)), 0x11) << c.cylinder;
    }
    EXPECT_EQ(pack_cylinder(1024), 0x0000);  // ten bits
}
