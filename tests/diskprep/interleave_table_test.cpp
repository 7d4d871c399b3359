// The interleave table rule, as a table of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diskprep/interleave.h"

namespace {

// Reads only the odd bytes, the sector numbers, in track position order; the flags in the even
// bytes are checked apart.
std::vector<int> sectors_in_order(const uint8_t* table, int pairs) {
    std::vector<int> out;
    for (int i = 0; i < pairs; ++i) out.push_back(table[2 * i + 1]);
    return out;
}

// One interleave step on a 17-sector track, and the sector expected at each position from 0 up.
struct TableCase {
    int step;
    std::vector<int> order;
};

class SeventeenSectors : public testing::TestWithParam<TableCase> {};

TEST_P(SeventeenSectors, GivesTheKnownOrder) {
    uint8_t table[512];
    // The filler 0xAA is neither a flag of 0 nor a sector from 1 to 17, so a byte the builder
    // skips inside the 17 pairs shows up as clearly as one it writes behind them.
    std::memset(table, 0xAA, sizeof table);
    diskprep::build_interleave_table(table, 17, uint8_t(GetParam().step));
    EXPECT_EQ(sectors_in_order(table, 17), GetParam().order);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(table[2 * i], 0x00) << i;
    for (int b = 34; b < 512; ++b) ASSERT_EQ(table[b], 0xAA) << "byte " << b << " past the 17 pairs";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SeventeenSectors,
    testing::Values(TableCase{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
                    TableCase{2, {1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9}},
                    TableCase{3, {1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}},
                    TableCase{4, {1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4, 17, 13, 9, 5}},
                    TableCase{16, {1, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}}));

// 17 is prime, so no step from 1 to 16 meets a taken position and the plain formula holds for
// every sector. For v = 3 and k = 6 the position is 18 mod 17 = 1, which holds sector 7.
TEST(SeventeenSectors, EveryStepPutsSectorKPlusOneAtKTimesStepMod17) {
    for (int v = 1; v <= 16; ++v) {
        uint8_t table[512] = {};
        diskprep::build_interleave_table(table, 17, uint8_t(v));
        for (int k = 0; k < 17; ++k) EXPECT_EQ(table[2 * ((k * v) % 17) + 1], k + 1) << "v " << v << " k " << k;
    }
}

TEST(OtherSectorCounts, EverySectorOnceAndNothingPastTheTrack) {
    for (int n = 1; n <= 63; ++n) {
        // Steps run from 1 to n - 1. A one-sector track would get no step at all that way, so the
        // second half of the condition lets step 1 through for n = 1.
        for (int v = 1; v < n || (n == 1 && v == 1); ++v) {
            uint8_t table[512];
            std::memset(table, 0xAA, sizeof table);
            diskprep::build_interleave_table(table, uint8_t(n), uint8_t(v));
            std::vector<int> seen(n + 1, 0);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(table[2 * i], 0x00);
                const int s = table[2 * i + 1];
                // The range has to be asserted before the count below: a position left unwritten
                // would still hold 0xAA, which is 170 and far outside seen. Slot 0 of seen is
                // never used, as sectors start at 1.
                ASSERT_GE(s, 1);
                ASSERT_LE(s, n);
                ++seen[s];
            }
            for (int s = 1; s <= n; ++s) ASSERT_EQ(seen[s], 1) << "n " << n << " v " << v << " sector " << s;
            for (int b = 2 * n; b < 512; ++b) ASSERT_EQ(table[b], 0xAA) << "n " << n << " v " << v;
        }
    }
}

TEST(OtherSectorCounts, CollisionsTakeTheNextFreePosition) {
    uint8_t table[512] = {};
    // 6 sectors at step 2: 0, 2, 4, then 0 is taken -> 1, 3, 5.
    diskprep::build_interleave_table(table, 6, 2);
    EXPECT_EQ(sectors_in_order(table, 6), (std::vector<int>{1, 4, 2, 5, 3, 6}));
    // 25 sectors at step 2 is the 25-sector start list.
    diskprep::build_interleave_table(table, 25, 2);
    // The table is reused without clearing, which works because each build rewrites all pairs of
    // its own track and only those are compared.
    EXPECT_EQ(sectors_in_order(table, 25), (std::vector<int>{1, 14, 2, 15, 3, 16, 4, 17, 5, 18, 6, 19, 7, 20, 8,
                                                             21, 9, 22, 10, 23, 11, 24, 12, 25, 13}));
    // 8 sectors at step 4 meets taken positions three times.
    diskprep::build_interleave_table(table, 8, 4);
    // Sectors 1 and 2 take 0 and 4. Sector 3 comes back to 0 and moves to 1, sector 5 comes to 1
    // and moves to 2, and sector 7 comes to 2 and moves to 3.
    EXPECT_EQ(sectors_in_order(table, 8), (std::vector<int>{1, 3, 5, 7, 2, 4, 6, 8}));
}

// With no sectors even the first pair stays as it was, so sector 1 is not placed unconditionally.
TEST(OtherSectorCounts, ZeroSectorsWritesNothing) {
    uint8_t table[512];
    std::memset(table, 0xAA, sizeof table);
    diskprep::build_interleave_table(table, 0, 1);
    for (uint8_t b : table) ASSERT_EQ(b, 0xAA);
}

}  // namespace
