// The defects of a drive found by track: each track its own, in folder order.
#include <gtest/gtest.h>

#include "machine/disk_defects.h"

namespace {

using machine::DefectOp;
using machine::DefectSpec;

TEST(DiskDefectsByTrack, EachTrackFindsItsOwnDefectsInFolderOrder) {
    machine::DiskDefects d({
        DefectSpec{5, 3, 2, DefectOp::read, 0x20, 1},
        DefectSpec{0, 0, 0, DefectOp::format, 0x50, 0},
        DefectSpec{9, 1, 0, DefectOp::read, 0x00, 0},  // status 0: no defect
        DefectSpec{5, 3, 0, DefectOp::read, 0x30, 0},
        DefectSpec{6, 3, 0, DefectOp::read, 0x40, 0},
        DefectSpec{2, 0, 0, DefectOp::recalibrate, 0x60, 0},
    });
    // Sector 2 of 5/3: its own defect for one attempt, then the whole track's.
    EXPECT_EQ(d.read(5, 3, 2), 0x20);
    EXPECT_EQ(d.read(5, 3, 2), 0x30);
    EXPECT_EQ(d.read(5, 3, 1), 0x30);
    EXPECT_EQ(d.on_track(DefectOp::read, 5, 3).size(), 2u);
    EXPECT_EQ(d.read(6, 3, 1), 0x40);
    EXPECT_EQ(d.read(9, 1, 1), 0x00);
    // Head 7 of cylinder 5 is not cylinder 6's head 3, although no defect
    // lies on a head above 3.
    EXPECT_EQ(d.read(5, 7, 1), 0x00);
    // The operations keep apart: a format defect fails no read, a read
    // defect no format; recalibration names no track.
    EXPECT_EQ(d.read(0, 0, 1), 0x00);
    EXPECT_EQ(d.format(0, 0), 0x50);
    EXPECT_EQ(d.format(5, 3), 0x00);
    EXPECT_EQ(d.read(2, 0, 1), 0x00);
    EXPECT_EQ(d.recalibrate(), 0x60);
    // Beyond the last track with a defect, and at the ends of the numbers.
    for (auto [c, h] : {std::pair{7, 0}, {1023, 15}, {65535, 255}}) {
        EXPECT_EQ(d.read(uint16_t(c), uint8_t(h), 1), 0x00) << c << "/" << h;
        EXPECT_EQ(d.format(uint16_t(c), uint8_t(h)), 0x00) << c << "/" << h;
    }
}

TEST(DiskDefectsByTrack, ADriveWithoutDefectsFindsNone) {
    machine::DiskDefects d({});
    EXPECT_TRUE(d.on_track(DefectOp::read, 0, 0).empty());
    EXPECT_EQ(d.format(1023, 15), 0x00);
    EXPECT_EQ(d.recalibrate(), 0x00);
}

}  // namespace
