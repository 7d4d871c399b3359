// The bad-track list dialogue after a format: refusals, ranges,
// duplicates, the listing pages, the confirmation and the marking order.
#include <gtest/gtest.h>

#include <utility>

#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;
using machine::DefectOp;
using Track = std::pair<int, int>;

// The whole-drive road reaches the list with three calls, whatever the
// drive's size: 0Fh, 11h, 07h.
constexpr const char* xt_format_then_list = "4<Enter>c<Enter>y<Enter>y<Enter>";
const std::string cylinder_prompt_614 = "Input cylinder number (1-614), or press Enter to terminate: ";

std::vector<Track> tracks_of(const std::vector<DiskCall>& calls) {
    std::vector<Track> out;
    for (const DiskCall& c : calls) out.emplace_back(c.cylinder(), c.head());
    return out;
}

std::string entry_keys(int cylinder, int head) {
    return std::to_string(cylinder) + "<Enter>" + std::to_string(head) + "<Enter>";
}

std::string entry_text(int cylinder, int head) {
    return "[cyl " + std::to_string(cylinder) + " head " + std::to_string(head) + "]";
}

TEST(BadTrackList, RefusesCylindersOutOfRangeOrNotDigitsAndHeadsAboveTheHighest) {
    testsupport::TempMachine tm(small_drive(0xFE, 615, 4));
    DiskRun run = run_diskprep(tm, std::string(xt_format_then_list) +
                                       "0<Enter>615<Enter>12a<Enter>12345<Enter>614<Enter>4<Enter>3<Enter>"
                                       "<snap><Enter><snap>n<Enter><snap>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    ASSERT_EQ(run.result.snaps.size(), 5u);  // four and the final screen
    const host::Snapshot& s = run.result.snaps[0];
    EXPECT_EQ(row_text(s, 0), "Do you want to enter a bad track list (Y/N)? y");
    EXPECT_EQ(row_text(s, 1), cylinder_prompt_614 + "0");
    EXPECT_EQ(row_text(s, 2), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 3), cylinder_prompt_614 + "615");
    EXPECT_EQ(row_text(s, 4), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 5), cylinder_prompt_614 + "12a");
    EXPECT_EQ(row_text(s, 6), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 7), cylinder_prompt_614 + "1234");  // the line takes 4 characters
    EXPECT_EQ(row_text(s, 8), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 9), cylinder_prompt_614 + "614");
    EXPECT_EQ(row_text(s, 10), "Input head number (0-3): 4");
    EXPECT_EQ(row_text(s, 11), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 12), "Input head number (0-3): 3");
    EXPECT_EQ(row_text(s, 13) + " ", cylinder_prompt_614);
    EXPECT_EQ(s.cursor_row, 13);
    EXPECT_EQ(s.cursor_col, int(cylinder_prompt_614.size()));

    const host::Snapshot& more = run.result.snaps[1];
    EXPECT_EQ(row_text(more, 0), "Do you want to enter more bad tracks (Y/N)?");

    const host::Snapshot& list = run.result.snaps[2];
    EXPECT_EQ(row_text(list, 0), "Bad track list:");
    EXPECT_EQ(row_text(list, 3), entry_text(614, 3));
    EXPECT_EQ(row_text(list, 24), "                Is the bad track table correct (Y/N)?");

    EXPECT_EQ(row_text(run.result.snaps[3], 0), "The track(s) have been formatted bad.");
    EXPECT_EQ(row_text(run.result.snaps[3], 2), "Press ENTER to continue.");

    std::vector<DiskCall> marks = calls_of(run.calls, 0x06);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].is(0x06, 614, 3));
    EXPECT_EQ(marks[0].sector(), 1);
    EXPECT_EQ(marks[0].drive(), 0x80);
    EXPECT_EQ(marks[0].al, 4);
}

struct HeadCase {
    uint8_t heads;
    int accepted;
    int refused;
};

class HeadRange : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadRange, AcceptsUpToTheHighestHead) {
    const HeadCase& c = GetParam();
    testsupport::TempMachine tm(small_drive(0xFE, 3, c.heads));
    DiskRun run = run_diskprep(tm, std::string(xt_format_then_list) + "1<Enter>" + std::to_string(c.refused) +
                                       "<Enter>" + std::to_string(c.accepted) + "<Enter><snap><Enter>n<Enter>"
                                       "<snap>n<Enter>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    std::string prompt = "Input head number (0-" + std::to_string(c.heads - 1) + "): ";
    EXPECT_EQ(row_text(s, 2), prompt + std::to_string(c.refused));
    EXPECT_EQ(row_text(s, 3), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 4), prompt + std::to_string(c.accepted));
    EXPECT_EQ(row_text(run.result.snaps.at(1), 3), entry_text(1, c.accepted));
    EXPECT_TRUE(calls_of(run.calls, 0x06).empty());
}

INSTANTIATE_TEST_SUITE_P(Heads, HeadRange,
                         ::testing::Values(HeadCase{4, 3, 4}, HeadCase{15, 14, 15}, HeadCase{15, 0, 99}));

TEST(BadTrackList, EnterAloneAtTheHeadDropsTheCylinderAndAnEmptyListWritesNothing) {
    testsupport::TempMachine tm(small_drive(0xFE, 3, 2));
    DiskRun run = run_diskprep(tm, std::string(xt_format_then_list) + "2<Enter><Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 0), "Do you want to enter more bad tracks (Y/N)?");
    EXPECT_EQ(s.cursor_row, 1);
    EXPECT_EQ(s.cursor_col, 0);
    // No listing: back at the menu, the disk only formatted.
    EXPECT_EQ(row_text(run.result.final_screen, 0), "FIXED DISK FORMAT MENU");
    EXPECT_EQ(calls_of(run.calls, 0x06).size(), 0u);
}

TEST(BadTrackList, KeepsOneEntryForATrackTypedTwiceAndMoreGoesOnEntering) {
    testsupport::TempMachine tm(small_drive(0xFE, 3, 2));
    DiskRun run = run_diskprep(tm, std::string(xt_format_then_list) + entry_keys(1, 0) + entry_keys(1, 0) +
                                       "<Enter>y<Enter>" + entry_keys(2, 1) + entry_keys(1, 0) +
                                       "<Enter>n<Enter><snap>y<Enter><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(cells(s, 3, 0, 26), entry_text(1, 0) + std::string(26 - entry_text(1, 0).size(), ' '));
    EXPECT_EQ(row_text(s, 3), entry_text(1, 0) + std::string(26 - entry_text(1, 0).size(), ' ') + entry_text(2, 1));
    EXPECT_EQ(row_text(s, 4), "");
    // Marked newest first.
    EXPECT_EQ(tracks_of(calls_of(run.calls, 0x06)), (std::vector<Track>{{2, 1}, {1, 0}}));
}

TEST(BadTrackList, SeventyEntriesFillAPageAndGoOnAfterAKeyThenNStartsOver) {
    testsupport::TempMachine tm(small_drive(0xFE, 80, 1));
    std::string keys = xt_format_then_list;
    for (int cyl = 1; cyl <= 70; ++cyl) keys += entry_keys(cyl, 0);
    keys += "<Enter>n<Enter><snap>x<snap>n<Enter><snap>n<Enter>0<Enter>";
    DiskRun run = run_diskprep(tm, keys);
    ASSERT_EQ(run.result.exit_status, 0);
    ASSERT_EQ(run.result.snaps.size(), 4u);

    // The More line's line feed has scrolled the page up by one row.
    const host::Snapshot& first = run.result.snaps[0];
    EXPECT_EQ(row_text(first, 0), "");
    EXPECT_EQ(row_text(first, 1), "");
    for (int k = 0; k < 66; ++k) {
        std::string text = entry_text(k + 1, 0);
        EXPECT_EQ(cells(first, 2 + k / 3, 26 * (k % 3), text.size()), text) << k;
    }
    EXPECT_EQ(row_text(first, 24), "----More----   Press any key to continue.");

    const host::Snapshot& second = run.result.snaps[1];
    EXPECT_EQ(row_text(second, 0), "Bad track list:");
    EXPECT_EQ(row_text(second, 1), "");
    EXPECT_EQ(row_text(second, 2), "");
    EXPECT_EQ(row_text(second, 3), entry_text(67, 0) + "           " + entry_text(68, 0) + "           " +
                                       entry_text(69, 0));
    EXPECT_EQ(row_text(second, 4), entry_text(70, 0));
    EXPECT_EQ(row_text(second, 5), "");
    EXPECT_EQ(row_text(second, 24), "                Is the bad track table correct (Y/N)?");
    EXPECT_EQ(second.cursor_row, 24);
    EXPECT_EQ(second.cursor_col, 54);

    // N empties the table and asks the first question again.
    const host::Snapshot& again = run.result.snaps[2];
    EXPECT_EQ(row_text(again, 0), "Do you want to enter a bad track list (Y/N)?");
    for (int row = 1; row < 25; ++row) EXPECT_EQ(row_text(again, row), "") << row;
    EXPECT_TRUE(calls_of(run.calls, 0x06).empty());
}

TEST(BadTrackList, MarksTheEntriesNewestFirstOnTheTrackByTrackRoad) {
    testsupport::TempMachine tm(small_drive(0xFC, 3, 2));
    DiskRun run = run_diskprep(tm, std::string("4<Enter>c<Enter>y<Enter>y<Enter>") + entry_keys(1, 0) +
                                       entry_keys(2, 1) + entry_keys(1, 1) +
                                       "<Enter>n<Enter>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> formats = calls_of(run.calls, 0x05);
    ASSERT_EQ(formats.size(), 6u + 3u);
    std::vector<DiskCall> marks(formats.begin() + 6, formats.end());
    EXPECT_EQ(tracks_of(marks), (std::vector<Track>{{1, 1}, {2, 1}, {1, 0}}));
    const std::vector<int> start_list = {1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9};
    for (const DiskCall& c : marks) {
        EXPECT_EQ(c.al, 0x11);
        EXPECT_EQ(c.ids, ids_text(0x80, start_list));
    }
    EXPECT_EQ(row_text(run.result.snaps.at(0), 0), "The track(s) have been formatted bad.");
}

TEST(BadTrackList, AMarkingFailureShowsTheTrackAndLeavesTheOlderEntries) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 2);
    o.c->defects = {defect(2, 1, DefectOp::format, 0x20, 0)};
    // The unconditional format itself would stop on the defect: mark the
    // list after a conditional format that finds the track already bad.
    o.c->marked_bad = {{2, 1}};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string("3<Enter>c<Enter>y<Enter>y<Enter>") + entry_keys(1, 0) +
                                       entry_keys(2, 1) + entry_keys(1, 1) +
                                       "<Enter>n<Enter>y<Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> formats = calls_of(run.calls, 0x05);
    ASSERT_EQ(formats.size(), 5u + 1u + 5u);
    std::vector<DiskCall> marks(formats.begin() + 5, formats.end());
    EXPECT_EQ(tracks_of(marks), (std::vector<Track>{{1, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}));
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 1), "FORMAT ERROR");
    EXPECT_EQ(row_text(s, 2), "CYLINDER ---    2");
    EXPECT_EQ(row_text(s, 3), "HEAD     ---    1");
    EXPECT_EQ(row_text(run.result.final_screen, 0), "FIXED DISK FORMAT MENU");
}

TEST(BadTrackList, AfterAllEntryTurnsTheTableIsFull) {
    std::string turns;
    for (int i = 0; i < 1023; ++i) turns += entry_keys(1, 0);
    for (const char* answer : {"n", "y"}) {
        testsupport::TempMachine tm(small_drive(0xFE, 3, 2));
        DiskRun run = run_diskprep(tm, std::string(xt_format_then_list) + turns + "<snap>" + answer +
                                           "<Enter><snap>n<Enter>n<Enter>0<Enter>");
        ASSERT_EQ(run.result.exit_status, 0);
        const host::Snapshot& s = run.result.snaps.at(0);
        EXPECT_EQ(row_text(s, 0), "Bad track table full.");
        EXPECT_EQ(row_text(s, 1), "To continue recording,  enter Y.");
        EXPECT_EQ(row_text(s, 2), "To terminate recording, enter N.");
        EXPECT_EQ(s.cursor_row, 3);
        const host::Snapshot& next = run.result.snaps.at(1);
        if (answer[0] == 'n') {
            EXPECT_EQ(row_text(next, 0), "FIXED DISK FORMAT MENU");
        } else {
            EXPECT_EQ(row_text(next, 3), entry_text(1, 0));
            EXPECT_EQ(row_text(next, 24), "                Is the bad track table correct (Y/N)?");
        }
        EXPECT_TRUE(calls_of(run.calls, 0x06).empty());
    }
}

}  // namespace
