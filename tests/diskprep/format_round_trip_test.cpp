// Interleave chosen in menu item 1, an unconditional format with a
// bad-track list, a Surface Analysis that finds the listed track bad and a
// conditional format that keeps it, each a program run of its own: what
// the BIOS calls of one run wrote into the image and the track store must
// be what the next run reads, on both machine roads.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/disk_files.h"
#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;

constexpr const char* interleave_5 = "1<Enter>5<Enter>";
// Unconditional format of C with the list [cyl 2 head 1], confirmed.
constexpr const char* format_with_list =
    "4<Enter>c<Enter>y<Enter>y<Enter>2<Enter>1<Enter><Enter>n<Enter>y<Enter><Enter>";
constexpr const char* analysis = "2<Enter>c<Enter>y<Enter><snap><Enter>";
constexpr const char* conditional_no_list = "3<Enter>c<Enter>y<Enter>n<Enter>";
constexpr const char* leave = "0<Enter>";

// 17 sectors at interleave 5: sector k + 1 at position 5k mod 17.
std::vector<int> interleave_5_order() {
    std::vector<int> order(17);
    for (int k = 0; k < 17; ++k) order[size_t(5 * k % 17)] = k + 1;
    return order;
}

// A Surface Analysis in a program run of its own.
void expect_analysis(testsupport::TempMachine& tm, int bad, int unreadable, int good) {
    DiskRun run = run_diskprep(tm, std::string(analysis) + leave);
    ASSERT_EQ(run.result.exit_status, 0);
    expect_counts(run.result.snaps.at(0), bad, unreadable, good);
}

// Index of the first call at or after `from` matching function and track.
size_t find_call(const std::vector<DiskCall>& calls, size_t from, int function, int cyl, int head) {
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].is(function, cyl, head)) return i;
    return calls.size();
}

constexpr uint16_t cylinders = 4;
constexpr uint8_t heads = 4;
constexpr uint8_t sectors = 17;

testsupport::MachineOptions new_drive(uint8_t model) {
    testsupport::MachineOptions o = small_drive(model, cylinders, heads, sectors);
    o.c->interleave = std::nullopt;
    return o;
}

// Every track of the store formatted at interleave 5, only (2, 1) with bad
// marks.
void expect_store_after_the_list(testsupport::TempMachine& tm) {
    machine::DiskGeometry g{cylinders, heads, sectors};
    machine::TrackRecords store = machine::read_track_store(tm.config().disks[0]->track_store, g);
    ASSERT_EQ(store.size(), 16u);
    for (uint16_t c = 0; c < cylinders; ++c) {
        for (uint8_t h = 0; h < heads; ++h) {
            const machine::TrackRecord& t = store[g.track_index(c, h)];
            EXPECT_NE(t.kind, machine::TrackKind::unformatted) << c << "/" << int(h);
            EXPECT_EQ(machine::interleave_of(t), 5) << c << "/" << int(h);
            EXPECT_EQ(t.has_bad_mark(), c == 2 && h == 1) << c << "/" << int(h);
        }
    }
}

TEST(FormatRoundTrip, TrackByTrackRoad) {
    testsupport::TempMachine tm(new_drive(0xFC));

    // The unconditional format: 16 tracks with the table of interleave 5,
    // then the listed track with bad flags.
    DiskRun format = run_diskprep(tm, std::string(interleave_5) + format_with_list + leave);
    ASSERT_EQ(format.result.exit_status, 0);
    std::vector<DiskCall> formats = calls_of(format.calls, 0x05);
    ASSERT_EQ(formats.size(), 17u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(formats[i].ids, ids_text(0, interleave_5_order())) << i;
    EXPECT_TRUE(formats[16].is(0x05, 2, 1));
    EXPECT_EQ(formats[16].ids, ids_text(0x80, interleave_5_order()));
    expect_store_after_the_list(tm);

    expect_analysis(tm, 1, 0, 15);

    // The conditional format reads the bad flag on that track and leaves it.
    DiskRun conditional = run_diskprep(tm, std::string(interleave_5) + conditional_no_list + leave);
    ASSERT_EQ(conditional.result.exit_status, 0);
    std::vector<DiskCall> calls = surface_calls(conditional.calls);
    size_t check = find_call(calls, 0, 0x02, 2, 1);
    ASSERT_LT(check + 1, calls.size());
    EXPECT_EQ(calls[check].al, 1);
    EXPECT_EQ(calls[check].status, 0x0A);
    EXPECT_TRUE(calls[check + 1].is(0x02, 2, 2)) << "no format of the marked track";
    EXPECT_EQ(calls_of(calls, 0x05).size(), 15u);
    for (const DiskCall& c : calls_of(calls, 0x05)) EXPECT_EQ(c.ids, ids_text(0, interleave_5_order()));
    expect_store_after_the_list(tm);

    expect_analysis(tm, 1, 0, 15);

    folder::DriveFormatState state = folder::inspect_drive(*tm.config().disks[0]);
    EXPECT_EQ(state.tracks, 16u);
    EXPECT_EQ(state.formatted, 16u);
    EXPECT_EQ(state.with_bad_marks, 1u);
    EXPECT_EQ(state.interleave, 5);
}

TEST(FormatRoundTrip, WholeDriveRoad) {
    testsupport::TempMachine tm(new_drive(0xFE));

    // One drive format at interleave 5 over the fill pattern, then the
    // listed track marked with 06h.
    DiskRun format = run_diskprep(tm, std::string(interleave_5) + format_with_list + leave);
    ASSERT_EQ(format.result.exit_status, 0);
    std::vector<DiskCall> drive_formats = calls_of(format.calls, 0x07);
    ASSERT_EQ(drive_formats.size(), 1u);
    EXPECT_EQ(drive_formats[0].al, 5);
    std::vector<DiskCall> marks = calls_of(format.calls, 0x06);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].is(0x06, 2, 1));
    EXPECT_EQ(marks[0].al, 5);
    EXPECT_EQ(marks[0].ids, ids_text(0x80, interleave_5_order()));
    expect_store_after_the_list(tm);
    // The data fields hold the fill pattern.
    std::ifstream image(tm.config().disks[0]->image, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
    ASSERT_EQ(data.size(), size_t(16) * sectors * 512);
    EXPECT_EQ(data, std::string(data.size(), char(0xF6)));

    expect_analysis(tm, 1, 0, 15);

    // The conditional format's surface check finds the track bad before
    // the drive format, and marks it again after.
    DiskRun conditional = run_diskprep(tm, std::string(interleave_5) + conditional_no_list + leave);
    ASSERT_EQ(conditional.result.exit_status, 0);
    std::vector<DiskCall> calls = surface_calls(conditional.calls);
    size_t drive_format = find_call(calls, 0, 0x07, 0, 0);
    ASSERT_LT(drive_format + 1, calls.size());
    EXPECT_EQ(calls[drive_format].al, 5);
    size_t check = find_call(calls, 0, 0x02, 2, 1);
    ASSERT_LT(check, drive_format);
    EXPECT_EQ(calls[check].al, 1) << "the conditional format's one-sector check";
    EXPECT_EQ(calls[check].status, 0x0B);
    EXPECT_TRUE(calls[drive_format + 1].is(0x06, 2, 1));
    EXPECT_EQ(calls[drive_format + 1].al, 5);
    EXPECT_EQ(calls[drive_format + 1].ids, ids_text(0x80, interleave_5_order()));
    EXPECT_EQ(drive_format + 2, calls.size());
    expect_store_after_the_list(tm);

    expect_analysis(tm, 1, 0, 15);

    folder::DriveFormatState state = folder::inspect_drive(*tm.config().disks[0]);
    EXPECT_EQ(state.formatted, 16u);
    EXPECT_EQ(state.with_bad_marks, 1u);
    EXPECT_EQ(state.interleave, 5);
}

}  // namespace
