// Interleave chosen in menu item 1, an unconditional format with a
// bad-track list, a Surface Analysis that finds the listed track bad and a
// conditional format that keeps it: what the BIOS calls wrote must be what
// the next run reads, on both machine roads.
#include <gtest/gtest.h>

#include "machine/disk_store.h"
#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;

constexpr const char* interleave_5 = "1<Enter>5<Enter>";
// Unconditional format of C with the list [cyl 2 head 1], confirmed.
constexpr const char* format_with_list =
    "4<Enter>c<Enter>y<Enter>y<Enter>2<Enter>1<Enter><Enter>n<Enter>y<Enter><Enter>";
constexpr const char* analysis = "2<Enter>c<Enter>y<Enter><snap><Enter>";
constexpr const char* conditional_no_list = "3<Enter>c<Enter>y<Enter>n<Enter>";

// 17 sectors at interleave 5: sector k + 1 at position 5k mod 17.
std::vector<int> interleave_5_order() {
    std::vector<int> order(17);
    for (int k = 0; k < 17; ++k) order[size_t(5 * k % 17)] = k + 1;
    return order;
}

void expect_counts(const host::Snapshot& s, int bad, int unreadable, int good) {
    EXPECT_EQ(row_text(s, 2), "BAD TRACK(S) --------------- " + std::to_string(bad));
    EXPECT_EQ(row_text(s, 3), "UNREADABLE TRACK(S) -------- " + std::to_string(unreadable));
    EXPECT_EQ(row_text(s, 4), "GOOD TRACKS ---------------- " + std::to_string(good));
}

// Index of the first call at or after `from` matching function and track.
size_t find_call(const std::vector<DiskCall>& calls, size_t from, int function, int cyl, int head) {
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].is(function, cyl, head)) return i;
    return calls.size();
}

TEST(FormatRoundTrip, TrackByTrackRoad) {
    testsupport::MachineOptions o = small_drive(0xFC, 4, 4);
    o.c->interleave = std::nullopt;  // a new drive
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(interleave_5) + format_with_list + analysis + conditional_no_list +
                                       analysis + "0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> calls = surface_calls(run.calls);

    // The unconditional format: 16 tracks with the table of interleave 5,
    // then the listed track with bad flags.
    std::vector<DiskCall> formats = calls_of(calls, 0x05);
    ASSERT_GE(formats.size(), 17u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(formats[i].ids, ids_text(0, interleave_5_order())) << i;
    EXPECT_TRUE(formats[16].is(0x05, 2, 1));
    EXPECT_EQ(formats[16].ids, ids_text(0x80, interleave_5_order()));

    expect_counts(run.result.snaps.at(0), 1, 0, 15);
    expect_counts(run.result.snaps.at(1), 1, 0, 15);

    // The conditional format reads the bad flag on that track and leaves it.
    size_t conditional = find_call(calls, 0, 0x11, 0, 0);
    conditional = find_call(calls, conditional + 1, 0x11, 0, 0);  // second recalibration: item 3
    ASSERT_LT(conditional, calls.size());
    size_t check = find_call(calls, conditional, 0x02, 2, 1);
    ASSERT_LT(check + 1, calls.size());
    EXPECT_EQ(calls[check].al, 1);
    EXPECT_EQ(calls[check].status, 0x0A);
    EXPECT_TRUE(calls[check + 1].is(0x02, 2, 2)) << "no format of the marked track";
    for (size_t i = conditional; i < calls.size(); ++i) {
        if (calls[i].ah == 0x05) {
            EXPECT_EQ(calls[i].ids, ids_text(0, interleave_5_order()));
        }
    }

    machine::DriveFormatState state = machine::inspect_drive(*tm.config().disks[0]);
    EXPECT_EQ(state.tracks, 16u);
    EXPECT_EQ(state.formatted, 16u);
    EXPECT_EQ(state.with_bad_marks, 1u);
    EXPECT_EQ(state.interleave, 5);
}

TEST(FormatRoundTrip, WholeDriveRoad) {
    testsupport::MachineOptions o = small_drive(0xFE, 4, 4);
    o.c->interleave = std::nullopt;
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(interleave_5) + format_with_list + analysis + conditional_no_list +
                                       analysis + "0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> calls = surface_calls(run.calls);

    std::vector<DiskCall> drive_formats = calls_of(calls, 0x07);
    ASSERT_EQ(drive_formats.size(), 2u);  // the unconditional and the conditional format
    for (const DiskCall& c : drive_formats) EXPECT_EQ(c.al, 5);
    std::vector<DiskCall> marks = calls_of(calls, 0x06);
    ASSERT_EQ(marks.size(), 2u);  // from the list, then kept by the conditional format
    for (const DiskCall& c : marks) {
        EXPECT_TRUE(c.is(0x06, 2, 1));
        EXPECT_EQ(c.al, 5);
        EXPECT_EQ(c.ids, ids_text(0x80, interleave_5_order()));
    }

    expect_counts(run.result.snaps.at(0), 1, 0, 15);
    expect_counts(run.result.snaps.at(1), 1, 0, 15);

    // The conditional format's surface check finds the track bad before
    // the drive format, and marks it again after.
    size_t second_07 = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].ah == 0x07) second_07 = i;
    size_t check = calls.size();
    for (size_t i = 0; i < second_07; ++i)
        if (calls[i].is(0x02, 2, 1)) check = i;
    ASSERT_LT(check, second_07);
    EXPECT_EQ(calls[check].al, 1) << "the conditional format's one-sector check";
    EXPECT_EQ(calls[check].status, 0x0B);
    EXPECT_TRUE(calls[second_07 + 1].is(0x06, 2, 1));

    machine::DriveFormatState state = machine::inspect_drive(*tm.config().disks[0]);
    EXPECT_EQ(state.formatted, 16u);
    EXPECT_EQ(state.with_bad_marks, 1u);
    EXPECT_EQ(state.interleave, 5);
}

}  // namespace
