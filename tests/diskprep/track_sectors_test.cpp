// Drives of other sector counts than 17: the start-up table covers the
// drive's own sectors, and drive D is scanned, formatted and marked with
// its own sectors per track while C keeps its table.
#include <gtest/gtest.h>

#include "machine/disk_files.h"
#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;

// Interleave 2 over an even count: the first half on the even positions,
// the second half on the odd ones.
std::vector<int> interleave_2_even(int sectors) {
    std::vector<int> order(static_cast<size_t>(sectors));
    for (int k = 0; k < sectors; ++k) order[size_t(k < sectors / 2 ? 2 * k : 2 * (k - sectors / 2) + 1)] = k + 1;
    return order;
}

std::vector<DiskCall> on_drive(const std::vector<DiskCall>& calls, int function, int drive) {
    std::vector<DiskCall> out;
    for (const DiskCall& c : calls_of(calls, function))
        if (c.drive() == drive) out.push_back(c);
    return out;
}

testsupport::MachineOptions two_drives(uint8_t model, uint8_t c_sectors, uint8_t d_sectors) {
    testsupport::MachineOptions o = small_drive(model, 3, 1, c_sectors);
    o.d = small_drive(model, 3, 2, d_sectors).c;  // C: 3 x 1, D: 3 x 2
    return o;
}

constexpr const char* unconditional_c = "4<Enter>c<Enter>y<Enter>n<Enter>";
constexpr const char* unconditional_d = "4<Enter>d<Enter>y<Enter>n<Enter>";
// Unconditional format of D with the list [cyl 1 head 1], confirmed.
constexpr const char* unconditional_d_with_list =
    "4<Enter>d<Enter>y<Enter>y<Enter>1<Enter>1<Enter><Enter>n<Enter>y<Enter><Enter>";
constexpr const char* analysis_c = "2<Enter>c<Enter>y<Enter><snap><Enter>";
constexpr const char* analysis_d = "2<Enter>d<Enter>y<Enter><snap><Enter>";
constexpr const char* leave = "0<Enter>";

// --- the start-up table -------------------------------------------------------

struct StartCase {
    uint8_t sectors;
    std::vector<int> order;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << int(c.sectors) << " sectors"; }
};

class OwnStartTable : public ::testing::TestWithParam<StartCase> {};

// A track formatted with the start-up table reads back whole: every
// sector of the drive is on it once, and nothing else.
TEST_P(OwnStartTable, FormatsTracksThatReadBackGood) {
    const StartCase& c = GetParam();
    Scenario sc(small_drive(0xFC, 3, 1, c.sectors), std::string(unconditional_c) + analysis_c + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_counts(sc.snap(0), 0, 0, 3);
    std::vector<DiskCall> formats = sc.calls_of(0x05);
    ASSERT_EQ(formats.size(), 3u);
    for (const DiskCall& f : formats) EXPECT_EQ(f.ids, ids_text(0, c.order)) << int(c.sectors);
    for (const DiskCall& r : sc.calls_of(0x02)) EXPECT_EQ(r.al, c.sectors);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, OwnStartTable,
    ::testing::Values(StartCase{10, {1, 6, 2, 7, 3, 8, 4, 9, 5, 10}}, StartCase{16, interleave_2_even(16)},
                      StartCase{20, interleave_2_even(20)}, StartCase{24, interleave_2_even(24)},
                      StartCase{17, start_list},
                      StartCase{25, list_25}, StartCase{1, {1}}));

// --- drive D with a sector count of its own ----------------------------------------

// C of 17, D of 25 sectors: D's formats carry 25 pairs, its bad mark flags
// the first 17 pairs as on a drive C of 25 sectors, its scan reads 25
// sectors a track; C's table is left as it was.
TEST(OwnSectorsOfD, FormatMarkAndScanOfDTakeItsSectorsAndCKeepsItsTable) {
    Scenario sc(two_drives(0xFC, 17, 25), std::string(unconditional_d_with_list) + analysis_d + unconditional_c + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> d_formats = on_drive(sc.run.calls, 0x05, 0x81);
    ASSERT_EQ(d_formats.size(), 7u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(d_formats[i].ids, ids_text(0, list_25)) << i;
    EXPECT_TRUE(d_formats[6].is(0x05, 1, 1));
    std::vector<int> bad_half(list_25.begin(), list_25.begin() + 17), good_half(list_25.begin() + 17, list_25.end());
    std::string marked = ids_text(0x80, bad_half);
    marked.pop_back();
    EXPECT_EQ(d_formats[6].ids, marked + "," + ids_text(0, good_half).substr(1));

    expect_counts(sc.snap(0), 1, 0, 5);
    std::vector<DiskCall> d_reads = on_drive(sc.run.calls, 0x02, 0x81);
    ASSERT_EQ(d_reads.size(), 5u + 5u);  // the marked track is read five times
    for (const DiskCall& r : d_reads) EXPECT_EQ(r.al, 25);

    std::vector<DiskCall> c_formats = on_drive(sc.run.calls, 0x05, 0x80);
    ASSERT_EQ(c_formats.size(), 3u);
    for (const DiskCall& f : c_formats) EXPECT_EQ(f.ids, ids_text(0, start_list));
}

// After Change Interleave, D's table is built for D's sectors with the
// interleave chosen.
TEST(OwnSectorsOfD, TakesTheCurrentInterleave) {
    Scenario sc(two_drives(0xFC, 17, 25), std::string("1<Enter>3<Enter>") + unconditional_d + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(on_drive(sc.run.calls, 0x05, 0x81).size(), 6u);
    const machine::DiskGeometry g{3, 2, 25};
    for (const machine::TrackRecord& t : machine::read_track_store(sc.tm.config().disks[1]->track_store, g)) {
        EXPECT_EQ(t.count, 25);
        EXPECT_EQ(machine::interleave_of(t), 3);
    }
}

// C of 25, D of 17: D gets the 17-sector table.
TEST(OwnSectorsOfD, FewerSectorsThanC) {
    Scenario sc(two_drives(0xFC, 25, 17), std::string(unconditional_d) + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> formats = on_drive(sc.run.calls, 0x05, 0x81);
    ASSERT_EQ(formats.size(), 6u);
    for (const DiskCall& f : formats) EXPECT_EQ(f.ids, ids_text(0, start_list));
}

// With C's sectors, D's calls are C's: the same table, the same reads.
TEST(OwnSectorsOfD, WithCsSectorsDTakesCsTable) {
    Scenario sc(two_drives(0xFC, 20, 20), std::string("1<Enter>7<Enter>") + unconditional_c + unconditional_d +
                                              analysis_d + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> c_formats = on_drive(sc.run.calls, 0x05, 0x80);
    std::vector<DiskCall> d_formats = on_drive(sc.run.calls, 0x05, 0x81);
    ASSERT_EQ(c_formats.size(), 3u);
    ASSERT_EQ(d_formats.size(), 6u);
    for (const DiskCall& f : d_formats) {
        EXPECT_EQ(f.ids, c_formats[0].ids);
        EXPECT_EQ(f.al, c_formats[0].al);
    }
    for (const DiskCall& r : on_drive(sc.run.calls, 0x02, 0x81)) EXPECT_EQ(r.al, 20);
}

// The whole-drive road passes the interleave in AL; the scan of D still
// reads D's sectors.
TEST(OwnSectorsOfD, ScanOnTheWholeDriveRoadReadsDsSectors) {
    Scenario sc(two_drives(0xFE, 17, 25), std::string(analysis_d) + leave);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_counts(sc.snap(0), 0, 0, 6);
    std::vector<DiskCall> reads = on_drive(sc.run.calls, 0x02, 0x81);
    ASSERT_EQ(reads.size(), 6u);
    for (const DiskCall& r : reads) EXPECT_EQ(r.al, 25);
}

}  // namespace
