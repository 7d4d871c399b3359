// Start-up's table and Change Interleave, run whole; the bad flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diskprep/disk_state.h"
#include "diskprep/diskprep.h"
#include "diskprep/interleave.h"
#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using diskprep::disk_state;
using diskprep_scenario::list_25;
using diskprep_scenario::row_text;

// The table is a run of byte pairs: the even byte holds a flag and the odd byte a sector number,
// so pair i keeps its sector at byte 2 * i + 1. With 17 pairs the last byte read here is 33. The
// result is in track position order.
std::vector<int> table_sectors(int pairs) {
    std::vector<int> out;
    for (int i = 0; i < pairs; ++i) out.push_back(disk_state.sector_id_table[2 * i + 1]);
    return out;
}

// The even byte of each pair: 0x00 for a plain sector, 0x80 once the bad flag is set.
std::vector<int> table_flags(int pairs) {
    std::vector<int> out;
    for (int i = 0; i < pairs; ++i) out.push_back(disk_state.sector_id_table[2 * i]);
    return out;
}

// Writing through o.c needs MachineOptions to come with a drive C already in place. With no
// interleave the drive counts as unformatted, which does not matter here because the tests that
// use this helper choose only menu items 0 and 1 and so read no track.
testsupport::MachineOptions machine_with(uint8_t model, uint8_t sectors) {
    testsupport::MachineOptions o;
    o.model = model;
    o.c->sectors = sectors;
    o.c->cylinders = 20;
    o.c->heads = 2;
    o.c->interleave = std::nullopt;
    return o;
}

TEST(StartTable, SeventeenSectorsTakeTheSeventeenList) {
    testsupport::TempMachine tm;
    tm.run(diskprep_main, "0<Enter>");
    EXPECT_EQ(table_sectors(17), (std::vector<int>{1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9}));
    EXPECT_EQ(table_flags(17), std::vector<int>(17, 0));
    // 17 pairs take bytes 0 to 33, and the rest of the 512-byte table has to stay zero.
    for (int b = 34; b < 512; ++b) ASSERT_EQ(disk_state.sector_id_table[b], 0);
}

// Another count gets interleave 2 over its own sectors; 25 is the list.
TEST(StartTable, OtherCountsGetInterleaveTwoOverTheirOwnSectors) {
    const std::vector<int> twenty = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17, 8, 18, 9, 19, 10, 20};
    const std::vector<int> nine = {1, 6, 2, 7, 3, 8, 4, 9, 5};
    // Each case pairs a sector count with the whole expected order. The count of 1 is the smallest
    // track: one pair, holding sector 1.
    for (const auto& [n, order] : {std::pair<uint8_t, std::vector<int>>{25, list_25}, {20, twenty}, {9, nine}, {1, {1}}}) {
        testsupport::TempMachine tm(machine_with(0xFC, n));
        tm.run(diskprep_main, "0<Enter>");
        EXPECT_EQ(table_sectors(n), order) << int(n);
        EXPECT_EQ(table_flags(n), std::vector<int>(n, 0)) << int(n);
        for (int b = 2 * n; b < 512; ++b) ASSERT_EQ(disk_state.sector_id_table[b], 0) << int(n);
    }
}

// The lists hold 25 pairs; a longer track gets the interleave-2 table of
// all its sectors.
TEST(StartTable, LongerTracksGetEverySectorAtInterleaveTwo) {
    testsupport::TempMachine tm(machine_with(0xFC, 30));
    tm.run(diskprep_main, "0<Enter>");
    std::vector<int> expected;
    // At step 2 sectors 1 to 15 fill the even positions 0 to 28. Sector 16 would land on 30 mod 30
    // = 0, which is taken, so it moves to 1 and sectors 16 to 30 fill the odd positions. Position
    // 2k therefore holds k + 1 and position 2k + 1 holds k + 16.
    for (int k = 0; k < 15; ++k) {
        expected.push_back(k + 1);
        expected.push_back(k + 16);
    }
    EXPECT_EQ(table_sectors(30), expected);
    EXPECT_EQ(disk_state.interleave, 2);
}

// On model FE the new interleave is stored as a number only; the table stays all zero both after
// start-up and after the change.
TEST(StartTable, ModelFEBuildsNoTable) {
    testsupport::TempMachine tm(machine_with(0xFE, 17));
    tm.run(diskprep_main, "1<Enter>5<Enter>0<Enter>");
    EXPECT_EQ(disk_state.interleave, 5);
    for (uint8_t b : disk_state.sector_id_table) ASSERT_EQ(b, 0);
}

// Sector k + 1 sits at position 3k mod 17: sector 2 at 3, sector 6 at 15, and sector 7 at 18 mod
// 17 = 1, which makes the order start 1, 7, 13.
TEST(StartTable, OtherModelsKeepATableAnyway) {
    testsupport::TempMachine tm(machine_with(0xFF, 17));
    tm.run(diskprep_main, "1<Enter>3<Enter>0<Enter>");
    EXPECT_EQ(disk_state.interleave, 3);
    EXPECT_EQ(table_sectors(17), (std::vector<int>{1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}));
}

// Checks a prompt that is still waiting, with nothing typed after it. The row text comes without
// the prompt's trailing blank, so one is added for the comparison, and the cursor column proves
// that the blank was written: with a bound of 16 the prompt is 38 characters long and the cursor
// stands in column 38.
void expect_prompt(const host::Snapshot& s, const std::string& bound) {
    EXPECT_EQ(row_text(s, 0), "CHANGE INTERLEAVE");
    EXPECT_EQ(row_text(s, 1), "");
    const std::string prompt = "Enter new interleave number (1 - " + bound + "): ";
    EXPECT_EQ(row_text(s, 2) + " ", prompt);
    for (int row = 3; row < 25; ++row) EXPECT_EQ(row_text(s, row), "") << row;
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_EQ(s.cursor_col, int(prompt.size()));
}

TEST(ChangeInterleave, RefusedValuesRedrawThePrompt) {
    testsupport::TempMachine tm;
    // Five values of input state share one picture: the first prompt, then the redraws after 0,
    // 17, 20 and an empty line. The 3 is accepted and leads back to the menu. There are six snap
    // marks but seven snapshots, because the run adds one at its end.
    const host::RunResult r =
        tm.run(diskprep_main, "1<Enter><snap>0<Enter><snap>17<Enter><snap>20<Enter><snap><Enter><snap>3<Enter><snap>0<Enter>");
    ASSERT_EQ(r.snaps.size(), 7u);
    for (int i = 0; i < 5; ++i) expect_prompt(r.snaps[size_t(i)], "16");
    EXPECT_EQ(row_text(r.snaps[5], 0), "FIXED DISK FORMAT MENU");
    EXPECT_EQ(disk_state.interleave, 3);
    EXPECT_EQ(table_sectors(17), (std::vector<int>{1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}));
    EXPECT_EQ(r.exit_status, 0);
}

// The highest interleave is one less than the sectors per track, so with 25 sectors 25 is refused
// and 24 is taken.
TEST(ChangeInterleave, TheBoundFollowsTheSectorsPerTrack) {
    testsupport::TempMachine tm(machine_with(0xFC, 25));
    const host::RunResult r = tm.run(diskprep_main, "1<Enter><snap>25<Enter><snap>24<Enter>0<Enter>");
    expect_prompt(r.snaps[0], "24");
    expect_prompt(r.snaps[1], "24");
    // Step 24 on a 25-sector track is the same as one step back: sector 2 goes to 24, sector 3 to
    // 48 mod 25 = 23, and so on down to sector 25 at position 1.
    EXPECT_EQ(disk_state.interleave, 24);
    // Every sector once, within the 25 pairs; pairs behind them untouched.
    EXPECT_EQ(table_sectors(25), (std::vector<int>{1, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                                                   10, 9, 8, 7, 6, 5, 4, 3, 2}));
    for (int b = 50; b < 512; ++b) ASSERT_EQ(disk_state.sector_id_table[b], 0);
}

TEST(ChangeInterleave, TwentySectorsAtInterleaveFiveHoldEverySectorOnce) {
    testsupport::TempMachine tm(machine_with(0xFC, 20));
    tm.run(diskprep_main, "1<Enter>5<Enter>0<Enter>");
    // Positions 0, 5, 10, 15, then the taken 0 gives way to 1, 6, 11, 16, and so on.
    EXPECT_EQ(table_sectors(20),
              (std::vector<int>{1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3, 7, 11, 15, 19, 4, 8, 12, 16, 20}));
    for (int b = 40; b < 512; ++b) ASSERT_EQ(disk_state.sector_id_table[b], 0);
}

class BadFlags : public testing::Test {
protected:
    // Works on the global record directly, with no machine and no program run. The record is
    // cleared first, because it outlives each test, and the model and sector count must be set
    // before init_interleave, whose table depends on both.
    void start(uint8_t model, uint8_t sectors) {
        disk_state = diskprep::DiskState{};
        disk_state.machine_model = model;
        disk_state.sectors_per_track = sectors;
        diskprep::init_interleave();
    }
};

// Setting covers a fixed 17 pairs even on a 25-sector track, so pairs 17 to 24 keep flag 0.
// Clearing goes by the sectors per track. Neither one touches the sector numbers.
TEST_F(BadFlags, SetFlagsSeventeenPairsAndClearFlagsTheTrack) {
    start(0xFC, 25);
    diskprep::set_bad_flags();
    std::vector<int> expected(25, 0);
    for (int i = 0; i < 17; ++i) expected[size_t(i)] = 0x80;
    EXPECT_EQ(table_flags(25), expected);
    EXPECT_EQ(table_sectors(25), list_25);
    diskprep::clear_bad_flags();
    EXPECT_EQ(table_flags(25), std::vector<int>(25, 0));
    EXPECT_EQ(table_sectors(25), list_25);
}

// With 10 sectors per track the clear stops after pair 9, so pairs 10 to 16 keep the 0x80 that the
// fixed 17-pair set gave them.
TEST_F(BadFlags, ClearCoversOnlyTheSectorsPerTrack) {
    start(0xFC, 10);
    diskprep::set_bad_flags();
    diskprep::clear_bad_flags();
    std::vector<int> expected(17, 0x80);
    for (int i = 0; i < 10; ++i) expected[size_t(i)] = 0;
    EXPECT_EQ(table_flags(17), expected);
}

TEST_F(BadFlags, ModelFETouchesNothing) {
    start(0xFE, 17);
    diskprep::set_bad_flags();
    for (uint8_t b : disk_state.sector_id_table) ASSERT_EQ(b, 0);
    // The set has just left the table at zero, so a flag is planted by hand; only then can the
    // clear show that it leaves the table alone too.
    disk_state.sector_id_table[0] = 0x80;
    diskprep::clear_bad_flags();
    EXPECT_EQ(disk_state.sector_id_table[0], 0x80);
}

// A count of 0 builds no table and gives the clear no pairs to work on, while the set still marks
// its 17.
TEST_F(BadFlags, ZeroSectorsClearsNothing) {
    start(0xFC, 0);
    for (uint8_t b : disk_state.sector_id_table) ASSERT_EQ(b, 0);
    diskprep::set_bad_flags();
    diskprep::clear_bad_flags();
    EXPECT_EQ(table_flags(17), std::vector<int>(17, 0x80));
}

}  // namespace

namespace {

// Every round clears, flushes and asks again; the table change itself
// writes nothing.
TEST(ChangeInterleave, ClearsAndFlushesBeforeEveryPrompt) {
    diskprep_scenario::Scenario sc(diskprep_scenario::small_drive(0xFC, 2, 1), "1<Enter>17<Enter>4<Enter>0<Enter>",
                                   diskprep_scenario::console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    // The 17 is refused and the 4 accepted, so the prompt text appears twice in a row and the menu
    // follows directly. The log carries disk calls as well as console steps, so a disk call
    // anywhere in this stretch would break the match.
    const std::string prompt =
        "{clear}{at 0,0}{flush}CHANGE INTERLEAVE\r\n\r\nEnter new interleave number (1 - 16): {line 3}";
    EXPECT_NE(sc.console().find("Enter your choice: {line 3}" + prompt + prompt +
                                "{clear}{at 0,0}FIXED DISK FORMAT MENU"),
              std::string::npos)
        << sc.console();
}

}  // namespace
