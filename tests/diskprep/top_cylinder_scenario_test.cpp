// A drive of 1024 cylinders whose BIOS reports its highest cylinder as
// 1023 (as BIOSes that count cylinders - 1 do): the 10-bit field cannot
// hold one more, so the count stays at 1023 and every cylinder is worked,
// none twice, none left out.
#include <gtest/gtest.h>

#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;

// 1024 x 2, sectors 17, function 08h reporting highest cylinder `highest`.
testsupport::MachineOptions top_drive(uint8_t model, uint16_t highest) {
    testsupport::MachineOptions o = small_drive(model, 1024, 2);
    o.c->highest_cylinder = highest;
    return o;
}

std::vector<Track> upward(int cylinders, int heads) {
    std::vector<Track> out;
    for (int c = 0; c < cylinders; ++c)
        for (int h = 0; h < heads; ++h) out.emplace_back(c, h);
    return out;
}

std::vector<Track> downward(int top, int heads) {
    std::vector<Track> out;
    for (int c = top; c >= 0; --c)
        for (int h = heads - 1; h >= 0; --h) out.emplace_back(c, h);
    return out;
}

TEST(TopCylinder1023, SurfaceAnalysisReadsEveryTrackFromCylinder1023Down) {
    Scenario sc(top_drive(0xFC, 1023), "2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "FIXED DISK SURFACE ANALYSIS");
    expect_counts(s, 0, 0, 2048);
    EXPECT_EQ(row_text(s, 24), "          Press ENTER to continue.");
    EXPECT_EQ(tracks_of(sc.calls_of(0x02)), downward(1023, 2));
}

TEST(TopCylinder1023, UnconditionalFormatEndsAfterCylinder1023AndTheListOffers1To1023) {
    const std::string prompt = "Input cylinder number (1-1023), or press Enter to terminate: ";
    Scenario sc(top_drive(0xFC, 1023),
                "4<Enter>c<Enter>y<Enter>y<Enter>1024<Enter>1023<Enter>1<Enter><snap><Enter>n<Enter>"
                "<snap>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(tracks_of(sc.calls_of(0x05)), [] {
        std::vector<Track> t = upward(1024, 2);
        t.emplace_back(1023, 1);  // the listed track marked bad
        return t;
    }());

    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "Do you want to enter a bad track list (Y/N)? y");
    EXPECT_EQ(row_text(s, 1), prompt + "1024");
    EXPECT_EQ(row_text(s, 2), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 3), prompt + "1023");
    EXPECT_EQ(row_text(s, 4), "Input head number (0-1): 1");
    EXPECT_EQ(row_text(s, 5) + " ", prompt);

    EXPECT_EQ(row_text(sc.snap(1), 3), "[cyl 1023 head 1]");
    EXPECT_EQ(row_text(sc.snap(2), 0), "The track(s) have been formatted bad.");
    const std::vector<DiskCall> formats = sc.calls_of(0x05);
    EXPECT_EQ(formats.back().cx, 0xFFC1);  // cylinder 1023, sector 1
}

TEST(TopCylinder1023, ConditionalFormatChecksAndFormatsUpToCylinder1023) {
    Scenario sc(top_drive(0xFC, 1023), "3<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "Do you want to enter a bad track list (Y/N)?");
    EXPECT_EQ(tracks_of(sc.calls_of(0x02)), upward(1024, 2));
    EXPECT_EQ(tracks_of(sc.calls_of(0x05)), upward(1024, 2));
}

// The whole-drive road scans sector 1 of each track from the top down
// before its one format call.
TEST(TopCylinder1023, ConditionalFormatOnTheXtScansFromCylinder1023) {
    Scenario sc(top_drive(0xFE, 1023), "3<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "Do you want to enter a bad track list (Y/N)?");
    const std::vector<DiskCall> reads = sc.calls_of(0x02);
    EXPECT_EQ(tracks_of(reads), downward(1023, 2));
    for (const DiskCall& c : reads) EXPECT_EQ(c.al, 1);
    EXPECT_EQ(sc.calls_of(0x07).size(), 1u);
}

}  // namespace
