// The drive's records kept once each: every track reads back the bytes it
// was given last, however many different records come and go.
#include <gtest/gtest.h>

#include <vector>

#include "machine/disk_format.h"
#include "machine/record_table.h"

namespace {

using machine::RecordTable;
using machine::TrackRecord;

TrackRecord formatted(int interleave, uint8_t flag = 0) { return machine::interleaved_track(17, interleave, flag); }

TEST(RecordTable, TracksStartUnformattedAndReadBackWhatTheyWereGiven) {
    RecordTable table(8);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(table[i], TrackRecord{});
    table.set(3, formatted(3));
    table.set(4, formatted(3));
    table.set(5, formatted(1, 0x80));
    EXPECT_EQ(table[3], formatted(3));
    EXPECT_EQ(table[4], formatted(3));
    EXPECT_EQ(table[5], formatted(1, 0x80));
    EXPECT_EQ(table[6], TrackRecord{});
    // Alike records are one: the unformatted one and two formats.
    EXPECT_EQ(table.kinds(), 3u);
    table.set(3, TrackRecord{});
    EXPECT_EQ(table[3], TrackRecord{});
    EXPECT_EQ(table[4], formatted(3));
}

// Records told apart only by a byte past the IDs in use stay apart: the
// table keeps the store's bytes, not what they mean.
TEST(RecordTable, RecordsThatDifferInAnyByteAreKeptApart) {
    RecordTable table(2);
    TrackRecord odd = formatted(1);
    odd.ids[40].number = 9;
    table.set(0, formatted(1));
    table.set(1, odd);
    EXPECT_EQ(table[0], formatted(1));
    EXPECT_EQ(table[1], odd);
}

// A record given again after others is found in the table, not only when
// it was the last one found: alternating records, records given again in
// the other order after the table has grown several times, and a record
// given again after records no track held were let go.
TEST(RecordTable, ARecordGivenAgainIsKeptOnceWhicheverCameBetween) {
    RecordTable alternating(64);
    for (uint32_t i = 0; i < 64; ++i) alternating.set(i, formatted(i % 2 ? 3 : 1));
    EXPECT_EQ(alternating.kinds(), 3u);  // the unformatted record and two formats
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(alternating[i], formatted(i % 2 ? 3 : 1)) << i;

    // 200 different records: the table grows past 16 slots several times.
    auto numbered = [](uint32_t n) {
        TrackRecord r = formatted(2);
        r.ids[0].flag = uint8_t(n);
        r.ids[1].flag = uint8_t(n >> 8);
        return r;
    };
    RecordTable grown(400);
    for (uint32_t n = 0; n < 200; ++n) grown.set(n, numbered(n));
    ASSERT_EQ(grown.kinds(), 201u);
    for (uint32_t n = 0; n < 200; ++n) grown.set(399 - n, numbered(n));
    EXPECT_EQ(grown.kinds(), 201u);
    for (uint32_t n = 0; n < 200; ++n) {
        EXPECT_EQ(grown[n], numbered(n)) << n;
        EXPECT_EQ(grown[399 - n], numbered(n)) << n;
    }

    // 2 tracks and 100 records through them: what no track holds is let go
    // (at 2 x 2 + 64 records); the two kept are still found.
    RecordTable small(2);
    for (uint32_t n = 0; n < 100; ++n) small.set(n % 2, numbered(n));
    const size_t kept = small.kinds();
    EXPECT_LT(kept, 69u);
    small.set(0, numbered(99));
    small.set(1, numbered(98));
    small.set(0, numbered(99));
    EXPECT_EQ(small.kinds(), kept);
    EXPECT_EQ(small[0], numbered(99));
    EXPECT_EQ(small[1], numbered(98));
}

// Many more different records than tracks over a run: the ones no track
// holds any more are let go, and every track still reads its own.
TEST(RecordTable, RecordsNoTrackHoldsAreLetGoAndTheRestStay) {
    constexpr uint32_t tracks = 40;
    RecordTable table(tracks);
    std::vector<TrackRecord> given(tracks);
    for (uint32_t round = 0; round < 30; ++round)
        for (uint32_t i = 0; i < tracks; ++i) {
            TrackRecord r = formatted(int(1 + i % 16));
            r.ids[0].flag = uint8_t(round);
            r.ids[1].flag = uint8_t(i);
            table.set(i, r);
            given[i] = r;
        }
    for (uint32_t i = 0; i < tracks; ++i) EXPECT_EQ(table[i], given[i]) << "track " << i;
    EXPECT_LE(table.kinds(), 2 * tracks + 64);
}

}  // namespace
