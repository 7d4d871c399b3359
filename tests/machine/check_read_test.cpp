// check_read: what a read of sectors first..first+count-1 gives, from the
// track's IDs and the drive's defects, without the data.
#include <gtest/gtest.h>

#include <vector>

#include "machine/disk_drive.h"

namespace {

using machine::DefectOp;
using machine::DefectSpec;
using machine::DiskDefects;
using machine::DiskGeometry;
using machine::SectorId;
using machine::SectorsRead;
using machine::TrackKind;
using machine::TrackRecord;

constexpr uint8_t unformatted_status = 0x04;

TrackRecord track(std::vector<SectorId> ids) {
    TrackRecord t;
    t.kind = TrackKind::formatted;
    t.count = uint8_t(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) t.ids[i] = ids[i];
    return t;
}

TrackRecord sequential(int sectors) {
    std::vector<SectorId> ids;
    for (int n = 1; n <= sectors; ++n) ids.push_back({0, uint8_t(n)});
    return track(ids);
}

// The rule sector by sector: the first ID in physical order carrying the
// number, numbers 1..sectors only, a flagged ID before the damage under it.
SectorsRead one_by_one(const TrackRecord& t, int sectors, int first, int count, DiskDefects& defects) {
    SectorsRead r;
    for (int n = first; n < first + count; ++n) {
        const SectorId* id = n <= 0xFF ? t.find(uint8_t(n)) : nullptr;
        if (!id || n < 1 || n > sectors) return {0x04, r.good};
        if (id->flag & 0x80) return {0x0A, r.good};
        if (uint8_t s = defects.read(7, 1, uint8_t(n))) return {s, r.good};
        ++r.good;
    }
    return r;
}

struct Case {
    const char* what;
    TrackRecord t;
    int sectors;
    int first, count;
    uint8_t status;
    int good;
};

TEST(CheckRead, GivesTheStatusOfTheFirstFailingSectorAndTheSectorsBeforeIt) {
    TrackRecord dup_flag_first = sequential(17);
    dup_flag_first.ids[3] = {0x80, 9};  // 9 flagged before the good 9 at position 8; no 4
    TrackRecord dup_good_first = sequential(17);
    dup_good_first.ids[12] = {0x80, 2};  // a flagged 2 after the good one; no 13
    TrackRecord odd_numbers = sequential(17);
    odd_numbers.ids[0] = {0, 0};    // sector 1 missing, an ID numbered 0
    odd_numbers.ids[16] = {0, 18};  // sector 17 missing, one past the track
    TrackRecord high = sequential(17);
    high.ids[5] = {0, 200};  // sector 6 missing
    TrackRecord full63 = sequential(63);
    TrackRecord flagged63 = sequential(63);
    flagged63.ids[62] = {0x80, 63};
    TrackRecord marked = sequential(17);
    marked.kind = TrackKind::marked_bad;
    TrackRecord none;

    const std::vector<Case> cases = {
        {"whole track", sequential(17), 17, 1, 17, 0x00, 17},
        {"middle of the track", sequential(17), 17, 5, 3, 0x00, 3},
        {"past the last sector", sequential(17), 17, 1, 18, 0x04, 17},
        {"sector 0", sequential(17), 17, 0, 2, 0x04, 0},
        {"no sectors asked", sequential(17), 17, 3, 0, 0x00, 0},
        {"the first ID of a number is found: flagged", dup_flag_first, 17, 8, 3, 0x0A, 1},
        {"the missing number of a duplicate", dup_flag_first, 17, 1, 17, 0x04, 3},
        {"the first ID of a number is found: good", dup_good_first, 17, 1, 12, 0x00, 12},
        {"a later flagged duplicate", dup_good_first, 17, 1, 17, 0x04, 12},
        {"an ID numbered 0 is no sector 1", odd_numbers, 17, 1, 1, 0x04, 0},
        {"an ID past the track has no data", odd_numbers, 17, 2, 16, 0x04, 15},
        {"an ID numbered 200", high, 17, 1, 17, 0x04, 5},
        {"63 sectors", full63, 63, 1, 63, 0x00, 63},
        {"the 63rd flagged", flagged63, 63, 60, 4, 0x0A, 3},
        {"past sector 63", full63, 63, 50, 20, 0x04, 14},
        {"from sector 64", full63, 63, 64, 3, 0x04, 0},
        {"from sector 255", full63, 63, 255, 255, 0x04, 0},
        {"a track marked bad", marked, 17, 1, 17, 0x0B, 0},
        {"an unformatted track", none, 17, 1, 17, unformatted_status, 0},
    };
    for (const Case& c : cases) {
        DiskDefects defects({});
        const DiskGeometry g{10, 2, uint8_t(c.sectors)};
        SectorsRead r = machine::check_read(c.t, g, 7, 1, uint8_t(c.first), uint8_t(c.count), defects,
                                            unformatted_status);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.good, c.good) << c.what;
    }
}

TEST(CheckRead, DamageIsFoundUnderGoodIdsOnlyAndCountedOnceAnAttempt) {
    TrackRecord t = sequential(17);
    t.ids[9] = {0x80, 10};
    // Sector 12 always fails; sector 4 fails its first attempt; sector 10
    // is flagged, so its defect is never reached and never counted.
    std::vector<DefectSpec> specs = {
        {7, 1, 12, DefectOp::read, 0x10, 0},
        {7, 1, 4, DefectOp::read, 0x11, 1},
        {7, 1, 10, DefectOp::read, 0x12, 1},
        {7, 0, 0, DefectOp::read, 0x13, 0},  // another head
    };
    DiskDefects defects(specs);
    const DiskGeometry g{10, 2, 17};
    auto read = [&](int first, int count) {
        return machine::check_read(t, g, 7, 1, uint8_t(first), uint8_t(count), defects, unformatted_status);
    };
    SectorsRead r = read(1, 17);
    EXPECT_EQ(r.status, 0x11);
    EXPECT_EQ(r.good, 3);
    r = read(1, 17);  // sector 4's one failure is spent
    EXPECT_EQ(r.status, 0x0A);
    EXPECT_EQ(r.good, 9);
    r = read(11, 7);
    EXPECT_EQ(r.status, 0x10);
    EXPECT_EQ(r.good, 1);
    r = read(10, 1);  // flagged first: the limited defect under it is still unspent
    EXPECT_EQ(r.status, 0x0A);
    t.ids[9] = {0, 10};
    r = read(10, 1);
    EXPECT_EQ(r.status, 0x12);
    r = read(10, 1);
    EXPECT_EQ(r.status, 0x00);
    EXPECT_EQ(r.good, 1);
}

// Every start and length on tracks with duplicates, gaps, flags and odd
// numbers gives what the rule sector by sector gives.
TEST(CheckRead, AgreesWithTheRuleSectorBySector) {
    for (int sectors : {1, 17, 26, 63}) {
        for (int shape = 0; shape < 4; ++shape) {
            TrackRecord t = sequential(sectors);
            for (int i = 0; i < sectors; ++i) {
                if (shape == 1 && i % 5 == 2) t.ids[size_t(i)] = {0x80, uint8_t(i + 1)};
                if (shape == 2 && i % 4 == 1) t.ids[size_t(i)].number = uint8_t((i * 7) % (sectors + 3));
                if (shape == 3 && i % 3 == 0) t.ids[size_t(i)] = {uint8_t(i % 2 ? 0x80 : 0), uint8_t(sectors - i)};
            }
            const DiskGeometry g{10, 2, uint8_t(sectors)};
            for (int first = 0; first <= 66; ++first)
                for (int count = 1; count <= 70; ++count) {
                    std::vector<DefectSpec> specs = {{7, 1, uint8_t(sectors / 2 + 1), DefectOp::read, 0x10, 2}};
                    DiskDefects fast(specs), slow(specs);
                    for (int attempt = 0; attempt < 3; ++attempt) {
                        SectorsRead want = one_by_one(t, sectors, first, count, slow);
                        SectorsRead got = machine::check_read(t, g, 7, 1, uint8_t(first), uint8_t(count), fast,
                                                              unformatted_status);
                        ASSERT_EQ(got.status, want.status)
                            << sectors << " sectors, shape " << shape << ", from " << first << " x " << count;
                        ASSERT_EQ(got.good, want.good)
                            << sectors << " sectors, shape " << shape << ", from " << first << " x " << count;
                    }
                }
        }
    }
}

}  // namespace
