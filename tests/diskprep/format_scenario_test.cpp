// Menu items 3 and 4 on both machine roads against the virtual controller:
// order of tracks, passes, retries, the texts written and where each
// failure ends.
#include <gtest/gtest.h>

#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;
using machine::DefectOp;

// Both key strings stop after the Y that confirms the warning, so the tail a test appends is typed
// at whatever screen the format ends on. The two tails below hold the same keys; which one a test
// uses says whether it expects the list question or a printout offer.
constexpr const char* conditional_c = "3<Enter>c<Enter>y<Enter>";
constexpr const char* unconditional_c = "4<Enter>c<Enter>y<Enter>";
// Snap at the bad-track list question, decline it, leave the program.
constexpr const char* decline_list = "<snap>n<Enter>0<Enter>";
// Snap at a printout offer, decline it, leave the program.
constexpr const char* decline_printout = "<snap>n<Enter>0<Enter>";

// The common start from the warning on, as the console sees it.
const std::string warning_script =
    "{clear}{at 0,0}{flush}"
    "WARNING:  THIS PROGRAM DESTROYS ANY DATA ON THE FIXED DISK.  MAKE SURE \r\n"
    "ANY FILES YOU HAVE ON THE FIXED DISK ARE BACKED UP BEFORE YOU PROCEED.\r\n\r\n"
    "To proceed, enter Y.\r\nTo cancel,  enter  N. \r\n{line 2}";
// The two CR LF pairs put the last text on row 2, the row where the progress line then writes the
// cylinder at column 18 and the head at column 32.
const std::string track_heading_script =
    "{clear}{at 0,0}FORMATTING FIXED DISK\r\n\r\nCurrent cylinder          head ";
const std::string list_question_script = "{clear}{at 0,0}{flush}Do you want to enter a bad track list (Y/N)? {line 2}";

// Builds the expected order of a track-by-track pass: the head changes fastest, and head_end is
// exclusive. A drive done in two passes needs two walks joined; for 2 cylinders and 9 heads the
// second is walk(2, 8, 9), which gives (0, 8) and (1, 8).
std::vector<Track> walk(int cylinders, int first_head, int head_end) {
    std::vector<Track> out;
    for (int c = 0; c < cylinders; ++c)
        for (int h = first_head; h < head_end; ++h) out.emplace_back(c, h);
    return out;
}

// The functions of the surface calls, as one string of hex bytes.
std::string functions(const std::vector<DiskCall>& calls) {
    // The string covers just the calls that surface_calls lets through. Each entry ends in a
    // blank, so expected strings need one at the end too, and a run without such calls gives an
    // empty string.
    std::string s;
    // Two hex digits, the blank and the terminator fill the four bytes exactly.
    char buf[4];
    for (const DiskCall& c : surface_calls(calls)) {
        std::snprintf(buf, sizeof buf, "%02X ", c.ah);
        s += buf;
    }
    return s;
}

// A format that ends in an error shows its error screen at the first snapshot instead, so this row
// also tells that the format came through. The program writes a blank after the question mark, as
// list_question_script has it, but the row is compared without it.
void expect_bad_track_question(const host::Snapshot& s) {
    EXPECT_EQ(row_text(s, 0), "Do you want to enter a bad track list (Y/N)?");
}

// A failed format and a hard check read share this layout and differ in row 1, passed as kind. The
// numbers are expected in plain decimal without padding.
void expect_track_error(const host::Snapshot& s, const char* kind, int cylinder, int head) {
    EXPECT_EQ(row_text(s, 0), "FORMAT FIXED DISK");
    EXPECT_EQ(row_text(s, 1), kind);
    EXPECT_EQ(row_text(s, 2), "CYLINDER ---    " + std::to_string(cylinder));
    EXPECT_EQ(row_text(s, 3), "HEAD     ---    " + std::to_string(head));
    EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)?");
}

// --- the warning ------------------------------------------------------------

TEST(FormatWarning, NLeavesTheDiskUntouchedOnBothFormatsAndModels) {
    // Model 0xFC takes the track-by-track road and 0xFE the whole-drive road, so the four runs
    // cover both formats on each.
    for (uint8_t model : {uint8_t(0xFC), uint8_t(0xFE)}) {
        for (const char* item : {"3", "4"}) {
            Scenario sc(small_drive(model, 3, 2), std::string(item) + "<Enter>c<Enter><snap>n<Enter>0<Enter>",
                        console_and_disk());
            ASSERT_EQ(sc.exit_status(), 0);
            const host::Snapshot& s = sc.snap(0);
            EXPECT_EQ(row_text(s, 0), "WARNING:  THIS PROGRAM DESTROYS ANY DATA ON THE FIXED DISK.  MAKE SURE");
            EXPECT_EQ(row_text(s, 1), "ANY FILES YOU HAVE ON THE FIXED DISK ARE BACKED UP BEFORE YOU PROCEED.");
            EXPECT_EQ(row_text(s, 2), "");
            EXPECT_EQ(row_text(s, 3), "To proceed, enter Y.");
            EXPECT_EQ(row_text(s, 4), "To cancel,  enter  N.");
            // The CR LF after the cancel line on row 4 leaves the cursor at the start of row 5,
            // where the answer is typed.
            EXPECT_EQ(s.cursor_row, 5);
            EXPECT_EQ(s.cursor_col, 0);
            EXPECT_EQ(functions(sc.run.calls), "") << "model " << int(model) << " item " << item;
            // The blanks at the line ends and the N straight back to the menu.
            std::string console = sc.console();
            EXPECT_NE(console.find(warning_script + "{clear}{at 0,0}FIXED DISK FORMAT MENU"), std::string::npos)
                << console;
        }
    }
}

// --- unconditional, track by track -------------------------------------------

TEST(UnconditionalFormatAt, SixHeadsInOnePassUpToTheTopCylinder) {
    Scenario sc(small_drive(0xFC, 3, 6), std::string(unconditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].ah, 0x11);
    std::vector<DiskCall> formats = calls_of(calls, 0x05);
    // 3 cylinders by 6 heads make 18 formats, and the recalibration checked above is the one call
    // more. Equality at 19 therefore leaves no room for a read or a second recalibration.
    EXPECT_EQ(calls.size(), formats.size() + 1) << "no check reads";
    EXPECT_EQ(tracks_of(formats), walk(3, 0, 6));  // cylinder 2 is one above the BIOS's highest
    for (const DiskCall& c : formats) {
        EXPECT_EQ(c.al, 0x11);
        EXPECT_EQ(c.sector(), 1);
        EXPECT_EQ(c.drive(), 0x80);
        // The first argument of ids_text is the flag value of the sector ids: 0 for a good track,
        // where the round-trip tests expect 0x80 for a listed bad one.
        EXPECT_EQ(c.ids, ids_text(0, start_list));
    }
}

TEST(UnconditionalFormatAt, FifteenHeadsInTwoPassesWithOneRecalibrationBetween) {
    Scenario sc(small_drive(0xFC, 3, 15), std::string(unconditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    // 1 + 24 + 1 + 21 = 47 calls. The recalibrations sit at indexes 0 and 25, the first pass at 1
    // to 24 and the second at 26 to 46. This size check must come first and be fatal, because the
    // indexes and iterator ranges below rely on it.
    ASSERT_EQ(calls.size(), 1u + 3u * 8u + 1u + 3u * 7u);
    EXPECT_EQ(calls[0].ah, 0x11);
    EXPECT_EQ(calls[25].ah, 0x11);
    std::vector<DiskCall> first(calls.begin() + 1, calls.begin() + 25);
    std::vector<DiskCall> second(calls.begin() + 26, calls.end());
    EXPECT_EQ(tracks_of(first), walk(3, 0, 8));
    EXPECT_EQ(tracks_of(second), walk(3, 8, 15));
    // The two slices were compared by cylinder and head alone. 45 calls of 05h plus the two
    // recalibrations account for all 47, so the slices hold nothing but formats.
    EXPECT_EQ(calls_of(calls, 0x05).size(), 45u);
}

// Either side of the eight heads of the first pass.
class PassSplit : public ::testing::TestWithParam<int> {};

TEST_P(PassSplit, EightHeadsInOnePassNineInTwo) {
    const int heads = GetParam();
    Scenario sc(small_drive(0xFC, 2, uint8_t(heads)), std::string(unconditional_c) + decline_list,
                console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    // The first pass takes at most heads 0 to 7, over both cylinders, before any higher head is
    // touched. With 9 heads that is 16 tracks, followed by (0, 8) and (1, 8).
    std::vector<Track> expected = walk(2, 0, heads < 8 ? heads : 8);
    if (heads > 8) {
        std::vector<Track> upper = walk(2, 8, heads);
        expected.insert(expected.end(), upper.begin(), upper.end());
    }
    EXPECT_EQ(tracks_of(sc.calls_of(0x05)), expected);
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    std::vector<int> recalibrations;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].ah == 0x11) recalibrations.push_back(int(i));
    // Index 0 opens the run and the 16 formats of the first pass take indexes 1 to 16, so with 9
    // heads the second recalibration lands at 17. With 8 heads there is none.
    EXPECT_EQ(recalibrations, heads > 8 ? (std::vector<int>{0, 1 + 2 * 8}) : (std::vector<int>{0}));
    // The second pass starts again at cylinder 0, head 8, with the
    // progress line before it.
    if (heads > 8) {
        EXPECT_NE(sc.console().find("{disk 05}{disk 11}{at 2,18}0    {at 2,32}8    {disk 05}"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Heads, PassSplit, ::testing::Values(8, 9));

// The heading, then for each track the progress line and its calls, then
// the list question: on one head, cylinders 0 and 1.
struct HeadingCase {
    // Holds the whole key string up to the confirmed warning, not just the menu digit.
    const char* item;
    const char* calls_of_a_track;
    // GoogleTest finds this friend through argument-dependent lookup when it prints the parameter.
    // Without it a failure would show the raw bytes of the two pointers.
    friend void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.item; }
};

class TrackRoadConsole : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(TrackRoadConsole, HeadingProgressLineBeforeEachTrackThenTheListQuestion) {
    const HeadingCase& c = GetParam();
    Scenario sc(small_drive(0xFC, 2, 1), std::string(c.item) + decline_list, console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    // Everything from the warning to the list question is matched as one unbroken string, so an
    // extra text or disk call anywhere in between fails the test. The recalibration comes after
    // the heading and before the first progress line.
    EXPECT_NE(sc.console().find(warning_script + track_heading_script + "{disk 11}" +
                                "{at 2,18}0    {at 2,32}0    " + c.calls_of_a_track +
                                "{at 2,18}1    {at 2,32}0    " + c.calls_of_a_track + list_question_script),
              std::string::npos)
        << sc.console();
}

// The conditional format reads before it formats; the unconditional does not.
INSTANTIATE_TEST_SUITE_P(Formats, TrackRoadConsole,
                         ::testing::Values(HeadingCase{conditional_c, "{disk 02}{disk 05}"},
                                           HeadingCase{unconditional_c, "{disk 05}"}));

TEST(UnconditionalFormatAt, RetriesAFailingTrackAndThenGoesOn) {
    testsupport::MachineOptions o = small_drive(0xFC, 2, 4);
    // The last argument is how many attempts fail: track (1, 2) fails four times and passes on the
    // fifth, the last try before the format would give up. Where a test leaves this argument out,
    // the defect outlasts all five tries.
    o.c->defects = {defect(1, 2, DefectOp::format, 0x20, 4)};
    Scenario sc(o, std::string(unconditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    std::vector<DiskCall> formats = sc.calls_of(0x05);
    // 8 tracks once each plus the 4 failed attempts. The last call must then be track (1, 3),
    // which shows that the format went on after the retries.
    ASSERT_EQ(formats.size(), 8u + 4u);
    std::vector<int> on_track;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].is(0x05, 1, 2)) on_track.push_back(formats[i].cf);
    EXPECT_EQ(on_track, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_TRUE(formats.back().is(0x05, 1, 3));
}

TEST(UnconditionalFormatAt, FiveFailuresOnATrackEndOnTheFormatErrorScreenWithoutAList) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 4);
    o.c->defects = {defect(1, 2, DefectOp::format, 0x20)};
    Scenario sc(o, std::string(unconditional_c) + decline_printout);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_track_error(sc.snap(0), "FORMAT ERROR", 1, 2);
    std::vector<DiskCall> formats = sc.calls_of(0x05);
    // Six tracks come before the failing one: the four of cylinder 0, then (1, 0) and (1, 1). Five
    // attempts on (1, 2) follow, and with 11 calls in all neither (1, 3) nor cylinder 2 is
    // reached.
    ASSERT_EQ(formats.size(), 6u + 5u);
    for (size_t i = 6; i < formats.size(); ++i) EXPECT_TRUE(formats[i].is(0x05, 1, 2));
    // After N to the printout the menu comes back, not the bad-track list.
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
}

TEST(FormatAt, RecalibrationFailingFiveTimesEndsBeforeAnyTrack) {
    for (const char* item : {conditional_c, unconditional_c}) {
        testsupport::MachineOptions o = small_drive(0xFC, 3, 2);
        o.c->defects = {defect(0, 0, DefectOp::recalibrate, 0x20)};
        Scenario sc(o, std::string(item) + decline_printout);
        ASSERT_EQ(sc.exit_status(), 0);
        const host::Snapshot& s = sc.snap(0);
        EXPECT_EQ(row_text(s, 0), "Recalibration error");
        EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)?");
        // Neither a check read nor a format follows the five tries. On this road the recalibration
        // comes first even for the conditional format; on the whole-drive road it comes after the
        // surface check.
        EXPECT_EQ(functions(sc.run.calls), "11 11 11 11 11 ") << item;
    }
}

// --- conditional, track by track ---------------------------------------------

TEST(ConditionalFormatAt, ChecksEachTrackAndKeepsOnlyTheMarkedOnes) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 4);
    o.c->marked_bad = {{1, 1}};
    // These check reads fail with statuses other than the 0x0A of a flagged track and the 0x80
    // that ends the run, so the three tracks must be formatted like the good ones.
    o.c->defects = {defect(0, 2, DefectOp::read, 0x10), defect(2, 0, DefectOp::read, 0x40),
                    defect(2, 3, DefectOp::read, 0x04)};
    Scenario sc(o, std::string(conditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].ah, 0x11);
    // Every track: a check read of sector 1, then a format, except the
    // track whose read reports the bad flag.
    size_t i = 1;
    // i follows the calls in step with the expected tracks: two calls for a formatted track, one
    // for the marked track. It starts at 1, past the recalibration, and ends at 1 + 11 * 2 + 1 =
    // 24.
    for (const Track& t : walk(3, 0, 4)) {
        // Being fatal, this check stops the test before the index runs past a call list that is
        // too short; the same holds for the one before the format.
        ASSERT_LT(i, calls.size());
        const DiskCall& read = calls[i++];
        EXPECT_TRUE(read.is(0x02, t.first, t.second)) << t.first << "/" << t.second;
        EXPECT_EQ(read.al, 1);
        EXPECT_EQ(read.sector(), 1);
        if (t == Track{1, 1}) {
            EXPECT_EQ(read.status, 0x0A);
            continue;
        }
        ASSERT_LT(i, calls.size());
        const DiskCall& format = calls[i++];
        EXPECT_TRUE(format.is(0x05, t.first, t.second)) << t.first << "/" << t.second;
        EXPECT_EQ(format.al, 0x11);
        EXPECT_EQ(format.ids, ids_text(0, start_list));
    }
    // Ending exactly at the size rules out further calls after the last track.
    EXPECT_EQ(i, calls.size());
    EXPECT_EQ(sc.drive_c().with_bad_marks, 1u);
}

TEST(ConditionalFormatAt, RepeatsTheCheckReadBeforeEachFormatRetry) {
    testsupport::MachineOptions o = small_drive(0xFC, 2, 2);
    o.c->defects = {defect(0, 1, DefectOp::format, 0x20, 2)};
    Scenario sc(o, std::string(conditional_c) + decline_list, video_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    // 11h; (0,0) read+format; (0,1) three times read+format; (1,0), (1,1).
    EXPECT_EQ(functions(sc.run.calls), "11 02 05 02 05 02 05 02 05 02 05 02 05 ");
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    // Index 0 is the recalibration and 1 and 2 belong to (0, 0). The three attempts on (0, 1) take
    // 3 to 8, with the reads at odd indexes and the formats at 4, 6 and 8; the first two formats
    // fail and the third passes.
    for (size_t i = 3; i < 9; ++i) EXPECT_EQ(calls[i].head(), 1);
    EXPECT_EQ(calls[4].cf, 1);
    EXPECT_EQ(calls[6].cf, 1);
    EXPECT_EQ(calls[8].cf, 0);

    // The progress line comes before each check read, and the format
    // follows the read directly.
    ProgressCount reads = progress_before(sc.run.trace, 0x02);
    // Four tracks plus two retries. A retry goes back to the progress line and the check read, not
    // just to the format.
    EXPECT_EQ(reads.calls, 6u);
    EXPECT_EQ(reads.after_progress, 6u);
    EXPECT_EQ(progress_before(sc.run.trace, 0x05).after_progress, 0u);
}

TEST(UnconditionalFormatAt, ShowsTheProgressLineBeforeEveryAttempt) {
    testsupport::MachineOptions o = small_drive(0xFC, 2, 2);
    o.c->defects = {defect(1, 0, DefectOp::format, 0x20, 3)};
    Scenario sc(o, std::string(unconditional_c) + decline_list, video_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    ProgressCount formats = progress_before(sc.run.trace, 0x05);
    // Four tracks plus three repeats on (1, 0). With no check read on this format, the progress
    // line stands directly before each 05h, the failed attempts included.
    EXPECT_EQ(formats.calls, 4u + 3u);
    EXPECT_EQ(formats.after_progress, formats.calls);
}

TEST(ConditionalFormatAt, AHardCheckReadEndsOnTheHardErrorScreen) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 4);
    o.c->defects = {defect(1, 2, DefectOp::read, 0x80)};
    Scenario sc(o, std::string(conditional_c) + decline_printout);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_track_error(sc.snap(0), "HARD ERROR", 1, 2);
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    // The recalibration, a read and a format for each of the six tracks before (1, 2), then the
    // failing read alone: 14 calls. Status 0x80 gets no second read and no format, unlike a failed
    // format, which is tried five times.
    ASSERT_EQ(calls.size(), 1u + 6u * 2u + 1u);
    EXPECT_TRUE(calls.back().is(0x02, 1, 2));
    EXPECT_EQ(calls.back().status, 0x80);
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
}

TEST(ConditionalFormatAt, FiveFailedFormatsEndOnTheFormatErrorScreen) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 4);
    o.c->defects = {defect(2, 3, DefectOp::format, 0x20)};
    Scenario sc(o, std::string(conditional_c) + decline_printout);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_track_error(sc.snap(0), "FORMAT ERROR", 2, 3);
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    // The failing track is the last of 12. The 11 before it take a read and a format each, and its
    // five attempts repeat both, so the total is 1 + 22 + 10 = 33.
    ASSERT_EQ(calls.size(), 1u + 11u * 2u + 5u * 2u);
    EXPECT_EQ(calls_of(calls, 0x05).back().cf, 1);
}

// --- the whole-drive road ------------------------------------------------------

TEST(ConditionalFormatXt, ChecksOneSectorPerTrackDownwardThenFormatsTheDrive) {
    Scenario sc(small_drive(0xFE, 3, 2), std::string(conditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    EXPECT_EQ(functions(sc.run.calls), "02 02 02 02 02 02 11 07 ");
    std::vector<DiskCall> reads = calls_of(calls, 0x02);
    // The surface check starts at the highest cylinder and head and counts down, the reverse of
    // the order walk gives.
    EXPECT_EQ(tracks_of(reads), (std::vector<Track>{{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}));
    for (const DiskCall& c : reads) EXPECT_EQ(c.al, 1);
    const DiskCall& drive_format = calls.back();
    // AL carries the interleave of a drive format. These keys never visit menu item 1, and the
    // program then uses 4; the round-trip tests choose 5 there and expect 5 here.
    EXPECT_EQ(drive_format.al, 4);
    // CX 0001h names cylinder 0, sector 1, and DX 0080h names head 0 of drive 80h: the drive
    // format is given the start of the disk.
    EXPECT_EQ(drive_format.cx, 0x0001);
    EXPECT_EQ(drive_format.dx, 0x0080);
}

TEST(ConditionalFormatXt, WritesItsTextsLineFeedFirst) {
    Scenario sc(small_drive(0xFE, 2, 1), std::string(conditional_c) + decline_list, console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    std::string console = sc.console();
    // This road ends its lines with LF CR, where the track-by-track heading uses CR LF. The match
    // stops before the cylinder numbers of the check, which this test leaves open.
    size_t check = console.find(warning_script +
                                "{clear}{at 0,0}FORMATTING FIXED DISK\n\rSURFACE CHECK OF DRIVE\n\rCurrent cylinder is ");
    ASSERT_NE(check, std::string::npos) << console;
    // Starting at check makes sure that this is the format screen after the surface check. The
    // string runs unbroken from the last read to the list question, so the recalibration and the
    // drive format write nothing between them.
    EXPECT_NE(console.find("{disk 02}{clear}{at 0,0}FORMATTING FIXED DISK\n\r{disk 11}{disk 07}" + list_question_script,
                           check),
              std::string::npos)
        << console;
}

TEST(ConditionalFormatXt, RemarksTheFlaggedTracksNewestFirstAfterTheDriveFormat) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->marked_bad = {{2, 0}, {0, 1}};
    Scenario sc(o, std::string(conditional_c) + decline_list);
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> calls = surface_calls(sc.run.calls);
    // Five reads for each flagged track, one for each other.
    EXPECT_EQ(calls_of(calls, 0x02).size(), 4u + 2u * 5u);
    std::vector<DiskCall> marks = calls_of(calls, 0x06);
    // The downward check meets (2, 0) before (0, 1), and the marks are written in the opposite
    // order.
    EXPECT_EQ(tracks_of(marks), (std::vector<Track>{{0, 1}, {2, 0}}));
    for (const DiskCall& c : marks) EXPECT_EQ(c.al, 4);
    // The drive format must be third from the end, with just the two marks after it. Marking
    // earlier would leave the flags to be overwritten by the format.
    EXPECT_EQ(calls[calls.size() - 3].ah, 0x07);
    EXPECT_EQ(sc.drive_c().with_bad_marks, 2u);
}

TEST(ConditionalFormatXt, AnUnformattedDriveEndsOnTheLongHardReadText) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->interleave = std::nullopt;
    // The x is the single key that the message waits for, so no Enter follows it; 0 and Enter then
    // answer the menu.
    Scenario sc(o, std::string(conditional_c) + "<snap>x0<Enter>", console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "HARD READ ERROR DURING SURFACE ANALYSIS.");
    EXPECT_EQ(row_text(s, 1), "The drive probably has not been previously formatted.");
    EXPECT_EQ(row_text(s, 2), "Use the UNCONDITIONAL FORMAT function. If the error");
    EXPECT_EQ(row_text(s, 3), "persists there is a hardware or installation problem.");
    EXPECT_EQ(row_text(s, 4), "Press any key to continue.");
    // The prompt is 26 characters and a blank, written without a line end, so the cursor waits at
    // column 27 of the same row.
    EXPECT_EQ(s.cursor_row, 4);
    EXPECT_EQ(s.cursor_col, 27);
    // The very first read ends the check: no second try, no other track, and neither a
    // recalibration nor a drive format.
    EXPECT_EQ(functions(sc.run.calls), "02 ");
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
    // One key without echo, then the menu.
    EXPECT_NE(sc.console().find("{disk 02}{clear}{at 0,0}{flush}HARD READ ERROR DURING SURFACE ANALYSIS.\r\n"
                                "The drive probably has not been previously formatted.\r\n"
                                "Use the UNCONDITIONAL FORMAT function. If the error\r\n"
                                "persists there is a hardware or installation problem.\r\n"
                                "Press any key to continue. {key}{clear}{at 0,0}FIXED DISK FORMAT MENU"),
              std::string::npos)
        << sc.console();
}

TEST(ConditionalFormatXt, RecalibrationFailingFiveTimesEndsAfterTheCheck) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->defects = {defect(0, 0, DefectOp::recalibrate, 0x20)};
    Scenario sc(o, std::string(conditional_c) + decline_printout);
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "Recalibration error");
    EXPECT_EQ(row_text(sc.snap(0), 16), "Do you want a printout (Y/N)?");
    // The six reads finish before the recalibration is tried at all, and after its fifth failure
    // no 07h is sent.
    EXPECT_EQ(functions(sc.run.calls), "02 02 02 02 02 02 11 11 11 11 11 ");
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
}

TEST(ConditionalFormatXt, AFailingDriveFormatEndsOnItsMessage) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    // A defect on a single track is enough to fail the format of the whole drive.
    o.c->defects = {defect(1, 0, DefectOp::format, 0x20)};
    Scenario sc(o, std::string(conditional_c) + decline_printout, console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "FORMAT FIXED DISK ERROR");
    EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)?");
    // The drive format is sent once. Unlike a track format or a recalibration, it gets no retry.
    EXPECT_EQ(functions(sc.run.calls), "02 02 02 02 02 02 11 07 ");
    EXPECT_NE(sc.console().find("{disk 07}{clear}{at 0,0}FORMAT FIXED DISK ERROR\r\n"), std::string::npos);
}

TEST(UnconditionalFormatXt, LoadsTheFillPatternBeforeEachRecalibrationThenFormatsTheDrive) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->defects = {defect(0, 0, DefectOp::recalibrate, 0x20, 2)};
    Scenario sc(o, std::string(unconditional_c) + decline_list, console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    expect_bad_track_question(sc.snap(0));
    // The recalibration fails twice and passes on the third try, and each try loads the sector
    // buffer with 0Fh again first. No 02h appears, since the unconditional format skips the
    // surface check.
    EXPECT_EQ(functions(sc.run.calls), "0F 11 0F 11 0F 11 07 ");
    // at() throws when the run made no drive format, which fails the test where operator[] would
    // read past the end of the vector.
    EXPECT_EQ(sc.calls_of(0x07).at(0).al, 4);
    EXPECT_NE(sc.console().find(warning_script + "{clear}{at 0,0}FORMATTING FIXED DISK\n\r"
                                                 "{disk 0F}{disk 11}{disk 0F}{disk 11}{disk 0F}{disk 11}{disk 07}" +
                                list_question_script),
              std::string::npos)
        << sc.console();
}

TEST(UnconditionalFormatXt, FiveFailedRecalibrationsEndOnTheRecalibrationError) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->defects = {defect(0, 0, DefectOp::recalibrate, 0x20)};
    Scenario sc(o, std::string(unconditional_c) + decline_printout, console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "Recalibration error");
    // Five pairs of load and recalibration, then the error screen: the drive format is not
    // reached.
    EXPECT_EQ(functions(sc.run.calls), "0F 11 0F 11 0F 11 0F 11 0F 11 ");
    EXPECT_NE(sc.console().find("{disk 11}{clear}{at 0,0}Recalibration error\r\n"), std::string::npos);
}

TEST(UnconditionalFormatXt, AFailingDriveFormatEndsOnItsMessage) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->defects = {defect(2, 1, DefectOp::format, 0x20)};
    Scenario sc(o, std::string(unconditional_c) + decline_printout);
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "FORMAT FIXED DISK ERROR");
    // The recalibration passes at once, so there is one load, and the failed drive format is again
    // not repeated.
    EXPECT_EQ(functions(sc.run.calls), "0F 11 07 ");
}

}  // namespace

namespace {

// Drive D has a geometry of its own: the format and the list that follows
// it take D's cylinders and heads, and every call names drive 81h.
TEST(FormatDriveD, TakesDsGeometryAndDriveNumberThroughTheList) {
    for (uint8_t model : {uint8_t(0xFC), uint8_t(0xFE)}) {
        // C gets 3 cylinders and 2 heads against D's 6 and 3, so limits or track counts taken from
        // the wrong drive would show. Track (4, 2), entered below, does not even exist on C.
        testsupport::MachineOptions o = small_drive(model, 3, 2);
        testsupport::DriveOptions d;
        d.cylinders = 6;
        d.heads = 3;
        o.d = d;
        // After the warning, the second Y accepts the bad-track list, and 4 and 2 enter its first
        // track. The snapshot is taken while the next cylinder prompt waits; the Enter after it
        // ends the list.
        Scenario sc(o, "4<Enter>d<Enter>y<Enter>y<Enter>4<Enter>2<Enter><snap><Enter>n<Enter>y<Enter><Enter>0<Enter>");
        ASSERT_EQ(sc.exit_status(), 0);
        const host::Snapshot& s = sc.snap(0);
        // The upper limits are D's counts less one, 5 and 2, and the cylinder range starts at 1
        // while the head range starts at 0.
        EXPECT_EQ(row_text(s, 1), "Input cylinder number (1-5), or press Enter to terminate: 4") << int(model);
        EXPECT_EQ(row_text(s, 2), "Input head number (0-2): 2");
        for (const DiskCall& c : surface_calls(sc.run.calls)) EXPECT_EQ(c.drive(), 0x81) << c.ah;
        if (model == 0xFC) {
            std::vector<DiskCall> formats = sc.calls_of(0x05);
            // 18 tracks, then one more 05h for the listed track. The last expected pair is
            // therefore (4, 2) for a second time, after the full walk.
            ASSERT_EQ(formats.size(), 6u * 3u + 1u);
            EXPECT_EQ(tracks_of(formats), [] {
                std::vector<Track> t = walk(6, 0, 3);
                t.emplace_back(4, 2);
                return t;
            }());
        } else {
            // The whole-drive road marks the listed track with 06h, so that single call is what
            // shows the list at work here.
            EXPECT_EQ(tracks_of(sc.calls_of(0x06)), (std::vector<Track>{{4, 2}}));
        }
    }
}

}  // namespace
