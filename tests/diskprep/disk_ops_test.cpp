// Track naming and cylinder stepping: pure functions over packed words;
// the progress line.
#include <gtest/gtest.h>

#include "conlib/screen.h"
#include "diskprep/disk_ops.h"
#include "diskprep/surface.h"
#include "tests/conlib/program_body.h"

namespace diskprep {
namespace {

// The packed word is laid out as the BIOS takes it in CX: the cylinder's low 8 bits in the high
// byte, its bits 8 and 9 in bits 6 and 7, and the sector in the low 6 bits.
struct PackCase {
    uint16_t cylinder;
    uint16_t packed;  // sector field 0
};

class CylinderPacking : public ::testing::TestWithParam<PackCase> {};

TEST_P(CylinderPacking, BothWays) {
    const PackCase& c = GetParam();
    EXPECT_EQ(cylinder_to_bios(c.cylinder), c.packed);
    EXPECT_EQ(bios_to_cylinder(c.packed), c.cylinder);
    // The sector field never reaches the cylinder.
    EXPECT_EQ(bios_to_cylinder(uint16_t(c.packed | 0x3F)), c.cylinder);
}

// 614 is 266h: 66h goes to the high byte and the upper bits, 2, become 80h, which gives 6680h.
INSTANTIATE_TEST_SUITE_P(Cases, CylinderPacking,
                         ::testing::Values(PackCase{0, 0x0000}, PackCase{1, 0x0100}, PackCase{255, 0xFF00},
                                           PackCase{256, 0x0040}, PackCase{614, 0x6680},
                                           PackCase{769, 0x01C0}, PackCase{1023, 0xFFC0}));

TEST(CylinderPacking, WordOfCylinder769WithSector1) {
    EXPECT_EQ(cylinder_to_bios(769), 0x01C0);
    EXPECT_EQ(bios_to_cylinder(0x01C1), 769);
}

// 1024 has only bit 10 set, which has no place in the word, so it packs like cylinder 0 and 1025
// like cylinder 1.
TEST(CylinderPacking, CylinderNumbersAboveTenBitsAreCut) {
    EXPECT_EQ(cylinder_to_bios(1024), 0x0000);
    EXPECT_EQ(cylinder_to_bios(1025), 0x0100);
}

// next_cylinder reads the cylinder count from the global disk_state, so the fixture puts the old
// value back for the tests that run after it.
class NextCylinder : public ::testing::Test {
protected:
    void SetUp() override { saved_ = disk_state.cylinder_count; }
    void TearDown() override { disk_state.cylinder_count = saved_; }
    uint16_t saved_ = 0;
};

TEST_F(NextCylinder, CarriesIntoTheHighBitsWithSector1) {
    disk_state.cylinder_count = 615;
    CylinderStep step = next_cylinder(cylinder_to_bios(255));
    // 256 packs to 0040h, and the sector field is set to 1 although the word passed in had 0.
    EXPECT_EQ(step.packed, 0x0041);
    EXPECT_FALSE(step.end);
}

TEST_F(NextCylinder, SignalsTheEndPastTheLastCylinderAndStillGivesTheWord) {
    disk_state.cylinder_count = 615;
    // With 615 cylinders the last is 614, so the step onto it goes on and only the step to 615
    // reports the end.
    CylinderStep last = next_cylinder(with_first_sector(cylinder_to_bios(613)));
    EXPECT_EQ(last.packed, with_first_sector(cylinder_to_bios(614)));
    EXPECT_FALSE(last.end);
    CylinderStep past = next_cylinder(last.packed);
    EXPECT_EQ(past.packed, with_first_sector(cylinder_to_bios(615)));
    EXPECT_TRUE(past.end);
}

TEST_F(NextCylinder, EveryLowerCylinderGoesOn) {
    disk_state.cylinder_count = 5;
    uint16_t word = with_first_sector(0);
    // Starting from cylinder 0, steps equals the cylinder just reached: 1 to 4 go on, and the
    // fifth step ends the loop.
    int steps = 0;
    for (;;) {
        CylinderStep step = next_cylinder(word);
        ++steps;
        if (step.end) break;
        EXPECT_EQ(bios_to_cylinder(step.packed), steps);
        word = step.packed;
    }
    EXPECT_EQ(steps, 5);
}

TEST_F(NextCylinder, TopOfTheTenBitRangeEndsAt1024) {
    disk_state.cylinder_count = 1024;
    CylinderStep step = next_cylinder(cylinder_to_bios(1023));
    EXPECT_TRUE(step.end);
    // 1024 is cut to cylinder 0, leaving only sector 1. The word looks like the start of the
    // drive, so a caller has to go by the end flag.
    EXPECT_EQ(step.packed, 0x0001);
}

TEST(TrackPositionWords, HoldHeadAndDriveAsTheBiosTakesThem) {
    TrackPosition t = make_track(769, 14, 0x81);
    EXPECT_EQ(t.cylinder_word, 0x01C1);
    // Head 14 is 0Eh in the high byte and the drive number is the low byte, as in DX.
    EXPECT_EQ(t.head_word, 0x0E81);
    EXPECT_EQ(track_cylinder(t), 769);
    EXPECT_EQ(track_head(t), 14);
    EXPECT_EQ(track_drive(t), 0x81);
}

TEST(StatusSets, OnlyTheScanTakesSeekFailedAsHard) {
    // Going through all 256 values also shows that no other status belongs to either set.
    for (int s = 0; s < 256; ++s) {
        uint8_t status = uint8_t(s);
        bool read_hard = status == 0x80 || status == 0x20 || status == 0x09 || status == 0x07 ||
                         status == 0xFF || status == 0xAA;
        EXPECT_EQ(is_read_hard_status(status), read_hard) << std::hex << s;
        EXPECT_EQ(is_scan_hard_status(status), read_hard || status == 0x40) << std::hex << s;
    }
}

TEST(TrackLists, MarkOnlyWhatTheListsHold) {
    EXPECT_EQ(listed(0), 0);
    EXPECT_EQ(listed(2999), 2999);
    EXPECT_EQ(listed(3000), 3000);
    // The lists hold 3000 tracks, so a larger count is cut to that.
    EXPECT_EQ(listed(3001), 3000);
    EXPECT_EQ(listed(16384), 3000);
}

}  // namespace
}  // namespace diskprep

namespace {

// The blanks behind each number wipe the digits of a longer number
// written before.
TEST(ShowProgress, WritesAtColumns18And32AndWipesLongerNumbers) {
    testsupport::TempMachine tm;
    const host::RunResult r = conlibtest::run(
        tm,
        [] {
            conlib::clear_screen();
            conlib::print_string("FIXED DISK SURFACE ANALYSIS\r\n\r\nCurrent cylinder          head ");
            diskprep::show_progress(diskprep::make_track(1000, 12, 0x80));
            // Moves the cursor away so that the second call has to find row 2 by itself.
            conlib::set_cursor(10, 0);
            conlib::print_string("first");
            diskprep::show_progress(diskprep::make_track(9, 3, 0x80));
        },
        "");
    const host::Snapshot& s = r.final_screen;
    EXPECT_EQ(conlibtest::row_text(s, 0), "FIXED DISK SURFACE ANALYSIS");
    // 9 replaces 1000 at column 18 and 3 replaces 12 at column 32. The raw row is compared because
    // row_text would hide digits wiped at its end.
    EXPECT_EQ(s.raw_rows[2].substr(0, 41), "Current cylinder  9       head  3        ");
    EXPECT_EQ(conlibtest::row_text(s, 2), "Current cylinder  9       head  3");
    EXPECT_EQ(conlibtest::row_text(s, 10), "first");
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_EQ(s.cursor_col, 37);  // after the head's four blanks
}

}  // namespace
