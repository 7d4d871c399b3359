// Menu item 2 against the virtual controller: the walk, the counts, the
// retries, the hard statuses and the marking of unreadable tracks.
#include <gtest/gtest.h>

#include <utility>

#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;
using machine::DefectOp;

// Keys from the main menu to the end of the scan: item 2, drive C, Y to proceed. Tests append what
// comes after it, beginning with the answer to the result screen.
constexpr const char* scan_c = "2<Enter>c<Enter>y<Enter>";

// 5 cylinders, 4 heads: the BIOS says highest cylinder 3, the scan starts
// at cylinder 4.
testsupport::MachineOptions at_drive() { return small_drive(0xFC, 5, 4); }

// The drive has 5 * 4 = 20 tracks, and the three counts must add up to that: 1 bad, 0 unreadable,
// 19 good. The track that reads on its third try counts as good, so a retry that succeeds leaves
// no mark in the result.
TEST(SurfaceAnalysis, WalksFromTheTopCylinderAndHeadDownAndCountsEveryTrack) {
    testsupport::MachineOptions o = at_drive();
    o.c->marked_bad = {{1, 3}};
    o.c->defects = {defect(2, 1, DefectOp::read, 0x10, 2)};  // fails twice, then reads
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    ASSERT_EQ(run.result.snaps.size(), 2u);
    const host::Snapshot& s = run.result.snaps[0];

    EXPECT_EQ(row_text(s, 0), "FIXED DISK SURFACE ANALYSIS");
    EXPECT_EQ(row_text(s, 1), "");
    EXPECT_EQ(row_text(s, 2), "BAD TRACK(S) --------------- 1");
    EXPECT_EQ(row_text(s, 3), "UNREADABLE TRACK(S) -------- 0");
    EXPECT_EQ(row_text(s, 4), "GOOD TRACKS ---------------- 19");
    EXPECT_EQ(row_text(s, 23), "");
    EXPECT_EQ(row_text(s, 24), "          Press ENTER to continue.");

    // Function 02h is the BIOS read. A clean track costs one call, the track that fails twice
    // costs three and the marked one five, which gives 18 + 3 + 5 = 26.
    std::vector<DiskCall> reads = calls_of(run.calls, 0x02);
    EXPECT_EQ(surface_calls(run.calls).size(), reads.size()) << "the scan only reads";
    // 18 tracks read at once, one twice failing then reading, one flagged.
    ASSERT_EQ(reads.size(), 18u + 3u + 5u);
    // Retries follow each other on the same track, so a track is added only when it differs from
    // the last one. What remains is the walk itself, and a track visited again later would still
    // show up as an extra entry.
    std::vector<std::pair<int, int>> order;
    for (const DiskCall& c : reads) {
        EXPECT_EQ(c.al, 17);
        EXPECT_EQ(c.sector(), 1);
        EXPECT_EQ(c.drive(), 0x80);
        if (order.empty() || order.back() != std::make_pair(c.cylinder(), c.head()))
            order.emplace_back(c.cylinder(), c.head());
    }
    std::vector<std::pair<int, int>> expected;
    for (int cyl = 4; cyl >= 0; --cyl)
        for (int head = 3; head >= 0; --head) expected.emplace_back(cyl, head);
    EXPECT_EQ(order, expected);

    std::vector<int> retried;
    std::vector<int> flagged;
    for (const DiskCall& c : reads) {
        if (c.cylinder() == 2 && c.head() == 1) retried.push_back(c.cf);
        if (c.cylinder() == 1 && c.head() == 3) flagged.push_back(c.status);
    }
    // Carry is set on the two failures and clear on the third try, after which no more reads of
    // that track may follow.
    EXPECT_EQ(retried, (std::vector<int>{1, 1, 0}));
    // A track marked bad gets all five tries too. It is the status 0x0A, not the number of
    // failures, that makes it count as bad and not as unreadable.
    EXPECT_EQ(flagged, (std::vector<int>(5, 0x0A)));
}

// The defect has no limit on its failures, so the track fails all five tries with 0x10 and counts
// as unreadable. Only then does the question replace the line asking for ENTER.
TEST(SurfaceAnalysis, AskAboutUnreadableTracksAtRow23AndNWritesNothing) {
    testsupport::MachineOptions o = at_drive();
    o.c->defects = {defect(3, 0, DefectOp::read, 0x10)};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 3), "UNREADABLE TRACK(S) -------- 1");
    EXPECT_EQ(row_text(s, 4), "GOOD TRACKS ---------------- 19");
    EXPECT_EQ(row_text(s, 23), "     Do you want the unreadable track(s) to be formatted bad (Y/N)?");
    EXPECT_EQ(row_text(s, 24), "");
    EXPECT_EQ(s.cursor_row, 23);
    // Five leading blanks, the question of 62 characters and one blank put the cursor in column
    // 68.
    EXPECT_EQ(s.cursor_col, 68);

    int unreadable_reads = 0;
    for (const DiskCall& c : run.calls) {
        // 05h, 06h and 07h are the BIOS functions that format a track, format a track with bad
        // flags, and format from a track on.
        EXPECT_EQ(c.ah == 0x05 || c.ah == 0x06 || c.ah == 0x07, false) << "nothing is written";
        if (c.is(0x02, 3, 0)) ++unreadable_reads;
    }
    EXPECT_EQ(unreadable_reads, 5);
}

// Unreadable tracks are kept in a list that is worked off from its end, so the track found last,
// 0/0, is marked first. Two scans run in one program start, and the second sees the marks the
// first one left.
TEST(SurfaceAnalysis, MarksTheUnreadableTracksNewestFirstAndTheNextScanCountsThemBad) {
    testsupport::MachineOptions o = at_drive();
    // Found in the order A, B, C by the downward walk.
    o.c->defects = {defect(4, 1, DefectOp::read, 0x10), defect(2, 3, DefectOp::read, 0x04),
                    defect(0, 0, DefectOp::read, 0x10)};
    testsupport::TempMachine tm(o);
    // Each scan reads the 17 clean tracks once and the other three five times, so 32 reads, and 64
    // for both. The second scan needs as many as the first because marked tracks are retried just
    // like unreadable ones.
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "y<Enter><snap><Enter>" + scan_c + "<snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);

    std::vector<DiskCall> formats = calls_of(run.calls, 0x05);
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(tracks_of(formats), (std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {4, 1}}));
    for (const DiskCall& c : formats) {
        // The call passes the sector count 17 in AL, while the ID list it hands over carries flag
        // 0x80 for every sector in the order of the start list.
        EXPECT_EQ(c.al, 0x11);
        EXPECT_EQ(c.sector(), 1);
        EXPECT_EQ(c.ids, ids_text(0x80, start_list));
    }
    // The formats come after the whole first scan.
    EXPECT_EQ(calls_of(run.calls, 0x02).size(), 17u + 3u * 5u + 17u + 3u * 5u);

    const host::Snapshot& done = run.result.snaps.at(0);
    EXPECT_EQ(row_text(done, 0), "The track(s) have been formatted bad.");
    EXPECT_EQ(row_text(done, 1), "");
    EXPECT_EQ(row_text(done, 2), "Press ENTER to continue.");

    // Their bad marks are found before the damaged surface.
    const host::Snapshot& again = run.result.snaps.at(1);
    // All three tracks have moved from unreadable to bad, and the 17 good ones are unchanged, so
    // the total is still 20.
    EXPECT_EQ(row_text(again, 2), "BAD TRACK(S) --------------- 3");
    EXPECT_EQ(row_text(again, 3), "UNREADABLE TRACK(S) -------- 0");
    EXPECT_EQ(row_text(again, 4), "GOOD TRACKS ---------------- 17");
}

TEST(SurfaceAnalysis, AMarkingThatFailsFiveTimesStopsThereAndShowsThatTrack) {
    testsupport::MachineOptions o = at_drive();
    // Track 2/3 fails both reading and formatting. Marking starts with 0/0, which works, then
    // tries 2/3 five times and gives up, so 4/1, found first and due last, is never reached.
    o.c->defects = {defect(4, 1, DefectOp::read, 0x10), defect(2, 3, DefectOp::read, 0x10),
                    defect(0, 0, DefectOp::read, 0x10), defect(2, 3, DefectOp::format, 0x20)};
    testsupport::TempMachine tm(o);
    // The y agrees to the marking, and the n answers the printout question on the error screen,
    // which leads back to the menu.
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "y<Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> formats = calls_of(run.calls, 0x05);
    EXPECT_EQ(tracks_of(formats),
              (std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}}));
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 0), "FORMAT FIXED DISK");
    EXPECT_EQ(row_text(s, 1), "FORMAT ERROR");
    // The screen must name the track whose marking failed, not the last one scanned.
    EXPECT_EQ(row_text(s, 2), "CYLINDER ---    2");
    EXPECT_EQ(row_text(s, 3), "HEAD     ---    3");
    EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)?");
    EXPECT_EQ(row_text(run.result.final_screen, 0), "FIXED DISK FORMAT MENU");
}

// Parameterised by the read status. These values end the scan, while 0x10 and 0x04 in the other
// tests are retried and counted.
class HardReadStatus : public ::testing::TestWithParam<int> {};

// The failing track is the sixth in the walk and is read once, with no retries. Nothing follows
// it: no further track, no marking and no count screen.
TEST_P(HardReadStatus, EndsTheScanAtTheFirstFailure) {
    testsupport::MachineOptions o = at_drive();
    o.c->defects = {defect(3, 2, DefectOp::read, uint8_t(GetParam()))};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> reads = calls_of(run.calls, 0x02);
    ASSERT_EQ(reads.size(), 6u);  // cylinder 4, heads 3-0; cylinder 3, heads 3 and 2
    EXPECT_TRUE(reads.back().is(0x02, 3, 2));
    EXPECT_EQ(reads.back().status, GetParam());
    EXPECT_EQ(surface_calls(run.calls).size(), 6u);

    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 0), "SURFACE ANALYSIS HARD READ ERROR");
    // Rows 1 to 15 are blank, so the results gathered up to the failure are not shown.
    for (int row = 1; row < 16; ++row) EXPECT_EQ(row_text(s, row), "") << row;
    EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)?");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HardReadStatus, ::testing::Values(0x40, 0x80, 0x20, 0xAA));

TEST(SurfaceAnalysis, SetsTheProgressCursorBeforeEveryRead) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 2);
    // The limit of 2 lets the track fail twice and then read, which adds two calls to the six
    // tracks: 3 * 2 + 2 = 8.
    o.c->defects = {defect(1, 0, DefectOp::read, 0x10, 2)};
    testsupport::TempMachine tm(o);
    std::string trace;
    host::RunResult r = tm.run(diskprep_main, std::string(scan_c) + "<Enter>0<Enter>", "", &trace, video_and_disk());
    ASSERT_EQ(r.exit_status, 0);
    // Before every read, retries included.
    ProgressCount count = progress_before(trace, 0x02);
    EXPECT_EQ(count.calls, 3u * 2u + 2u);
    // Each read needs its own cursor step before it. If the position were set once for a track,
    // the two retries would be missing here and the counts would differ.
    EXPECT_EQ(count.after_progress, count.calls);
}

// The 8 tracks split into 1 bad, 1 unreadable and 6 good. This class differs from the AT in two
// ways: a marked track answers 0x0B, and marking goes through function 06h, where the call itself
// asks for the bad flags and no flagged ID list is needed.
TEST(SurfaceAnalysis, XtClassCountsTrackMarksAndMarksWithFunction06h) {
    testsupport::MachineOptions o = small_drive(0xFE, 4, 2);
    o.c->marked_bad = {{2, 0}};
    o.c->defects = {defect(1, 1, DefectOp::read, 0x10)};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap>y<Enter><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 2), "BAD TRACK(S) --------------- 1");
    EXPECT_EQ(row_text(s, 3), "UNREADABLE TRACK(S) -------- 1");
    EXPECT_EQ(row_text(s, 4), "GOOD TRACKS ---------------- 6");
    int flagged_reads = 0;
    for (const DiskCall& c : run.calls)
        if (c.is(0x02, 2, 0)) {
            EXPECT_EQ(c.status, 0x0B);
            ++flagged_reads;
        }
    EXPECT_EQ(flagged_reads, 5);
    std::vector<DiskCall> marks = calls_of(run.calls, 0x06);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].is(0x06, 1, 1));
    // For 06h AL carries the interleave and not a sector count, so the value is the start
    // interleave 4 of model FE.
    EXPECT_EQ(marks[0].al, 4);  // the XT's interleave
    EXPECT_TRUE(calls_of(run.calls, 0x05).empty());
}

// A track of 30 sectors does not fit into one read of at most 25, so it is read as sectors 1 to 25
// and then 26 to 30. The two pieces still make one track in the counts: four reads, two good
// tracks.
TEST(SurfaceAnalysis, ReadsALongTrackIn25SectorPieces) {
    testsupport::MachineOptions o = small_drive(0xFC, 2, 1, 30);
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> reads = calls_of(run.calls, 0x02);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[0].al, 25);
    EXPECT_EQ(reads[0].sector(), 1);
    EXPECT_EQ(reads[1].al, 5);
    EXPECT_EQ(reads[1].sector(), 26);
    EXPECT_EQ(reads[1].cylinder(), 1);
    EXPECT_EQ(reads[2].cylinder(), 0);
    for (const DiskCall& c : reads) EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(row_text(run.result.snaps.at(0), 4), "GOOD TRACKS ---------------- 2");
}

}  // namespace

namespace {

// The count and the list are kept apart. The count goes on to 200 * 16 = 3200, while the list
// stops taking tracks at 3000, so the count on the screen can be higher than the number of tracks
// marked.
TEST(SurfaceAnalysisLists, CountPastTheirRoomButMarkOnlyTheListedTracks) {
    // Unformatted on the AT: every track reads 04h, 3200 unreadable tracks.
    testsupport::MachineOptions o = small_drive(0xFC, 200, 16);
    // Taking the interleave away leaves the drive unformatted, which makes every track unreadable
    // without listing 3200 defects.
    o.c->interleave = std::nullopt;
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "<snap>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(row_text(run.result.snaps.at(0), 3), "UNREADABLE TRACK(S) -------- 3200");
    EXPECT_EQ(calls_of(run.calls, 0x02).size(), 3200u * 5u);
    std::vector<DiskCall> marks = calls_of(run.calls, 0x05);
    // Marking runs from the last listed track back to the first one found, 199/15. The 200 tracks
    // found after the list was full, from 12/7 down to 0/0, are not marked, although the closing
    // message is the same.
    ASSERT_EQ(marks.size(), 3000u);
    // The 3000th track found is cylinder 199 - 2999 / 16, head 15 - 2999 % 16.
    EXPECT_TRUE(marks.front().is(0x05, 12, 8));
    EXPECT_TRUE(marks.back().is(0x05, 199, 15));
    EXPECT_EQ(row_text(run.result.snaps.at(1), 0), "The track(s) have been formatted bad.");
}

}  // namespace

namespace {

// The walk finds 1/1 before 0/0, so marking takes 0/0 first and succeeds, then fails five times on
// 1/1. The limit of five tries and the error screen are the same as on the AT, only the function
// differs.
TEST(SurfaceAnalysisXt, AMarkingThatFailsFiveTimesShowsTheFormatError) {
    testsupport::MachineOptions o = small_drive(0xFE, 3, 2);
    o.c->defects = {defect(1, 1, DefectOp::read, 0x10), defect(1, 1, DefectOp::format, 0x20),
                    defect(0, 0, DefectOp::read, 0x10)};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "y<Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    std::vector<DiskCall> marks = calls_of(run.calls, 0x06);
    ASSERT_EQ(marks.size(), 1u + 5u);
    EXPECT_TRUE(marks[0].is(0x06, 0, 0));
    for (size_t i = 1; i < marks.size(); ++i) {
        EXPECT_TRUE(marks[i].is(0x06, 1, 1));
        // Carry set on every one of the five calls shows that they are retries after failures and
        // not repeats after a success.
        EXPECT_EQ(marks[i].cf, 1);
    }
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 1), "FORMAT ERROR");
    EXPECT_EQ(row_text(s, 2), "CYLINDER ---    1");
    EXPECT_EQ(row_text(s, 3), "HEAD     ---    1");
}

}  // namespace

namespace {

// The x is neither Y nor N, so it must not start the scan, and the n after it cancels. The first
// snapshot is taken before either is typed.
TEST(SurfaceAnalysis, NAtTheFirstQuestionReturnsWithoutTouchingTheDisk) {
    testsupport::TempMachine tm(at_drive());
    DiskRun run = run_diskprep(tm, "2<Enter>c<Enter><snap>x<Enter>n<Enter><snap>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 0), "FIXED DISK SURFACE ANALYSIS");
    EXPECT_EQ(row_text(s, 1), "To proceed, enter Y.");
    EXPECT_EQ(row_text(s, 2), "To cancel,  enter N.");
    for (int row = 3; row < 25; ++row) EXPECT_EQ(row_text(s, row), "") << row;
    EXPECT_EQ(s.cursor_row, 3);
    EXPECT_EQ(s.cursor_col, 0);
    EXPECT_EQ(row_text(run.result.snaps.at(1), 0), "FIXED DISK FORMAT MENU");
    // Only start-up's geometry question reached the drive.
    ASSERT_EQ(run.calls.size(), 1u);
    // Function 08h asks for the drive parameters. The item's own 08h call comes only after Y, so
    // the single call here is the one from start-up.
    EXPECT_EQ(run.calls[0].ah, 0x08);
}

// The two drives differ in cylinders, heads and sectors, so a value left over from drive C shows
// up at once: the walk would be longer or the reads would ask for 17 sectors.
TEST(SurfaceAnalysis, DriveDIsReadWithItsOwnSectorsPerTrack) {
    testsupport::MachineOptions o = at_drive();  // drive C: 17 sectors
    testsupport::DriveOptions d;
    d.cylinders = 3;
    d.heads = 2;
    d.sectors = 25;
    o.d = d;
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, "2<Enter>d<Enter>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    // The geometry of drive D: its top cylinder 2 down to 0, heads 1 and 0.
    std::vector<DiskCall> reads = calls_of(run.calls, 0x02);
    EXPECT_EQ(tracks_of(reads), (std::vector<std::pair<int, int>>{{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}));
    for (const DiskCall& c : reads) {
        // BIOS numbers fixed disks from 0x80, so drive D is 0x81.
        EXPECT_EQ(c.drive(), 0x81);
        EXPECT_EQ(c.al, 25);
        EXPECT_EQ(c.cf, 0);
    }
    EXPECT_EQ(row_text(run.result.snaps.at(0), 4), "GOOD TRACKS ---------------- 6");
}

// The defect is on the first track of the walk, so the scan ends with its first read. The y here
// answers the printout question, and the Enter after the snapshot closes the message.
TEST(SurfaceAnalysis, TheHardReadErrorScreenIsWhatThePrinterGets) {
    testsupport::MachineOptions o = at_drive();
    o.c->defects = {defect(4, 3, DefectOp::read, 0x80)};
    testsupport::TempMachine tm(o);
    DiskRun run = run_diskprep(tm, std::string(scan_c) + "y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(run.result.exit_status, 0);
    const host::Snapshot& s = run.result.snaps.at(0);
    EXPECT_EQ(row_text(s, 16), "Do you want a printout (Y/N)? y");
    EXPECT_EQ(row_text(s, 17), "Printout is complete.  Press Enter.");
    // The printout starts with a line break and then gives full 80-column rows: the title has 32
    // characters, so 48 blanks fill its row.
    std::string expected = "\r\n" + std::string("SURFACE ANALYSIS HARD READ ERROR") + std::string(48, ' ') + "\r\n";
    // Only rows 0 to 9 are printed, which leaves out the printout question on row 16 and its
    // answer.
    for (int row = 1; row < 10; ++row) expected += std::string(80, ' ') + "\r\n";
    EXPECT_EQ(tm.printer_output(), expected);
    EXPECT_EQ(row_text(run.result.final_screen, 0), "FIXED DISK FORMAT MENU");
}

}  // namespace

namespace {

// The console side of the item, call by call: where the keyboard is
// flushed, where the cursor is set and in which order the texts go out.
TEST(SurfaceAnalysisConsole, EachStepInItsOrder) {
    const std::string asked =
        "{clear}{at 0,0}Which drive do you want to access (C/D)? {line 2}"
        "{clear}{at 0,0}{flush}FIXED DISK SURFACE ANALYSIS\r\nTo proceed, enter Y.\r\nTo cancel,  enter N.\r\n{line 2}"
        "{disk 08}{clear}{at 0,0}FIXED DISK SURFACE ANALYSIS\r\n\r\nCurrent cylinder          head ";
    // The numbers are padded with blanks to five places, so a shorter number wipes out what is
    // left of a longer one at the same spot.
    const std::string read_1_0 = "{at 2,18}1    {at 2,32}0    {disk 02}";
    const std::string read_0_0 = "{at 2,18}0    {at 2,32}0    {disk 02}";
    const std::string counts =
        "{clear}{at 0,0}FIXED DISK SURFACE ANALYSIS\r\n\r\nBAD TRACK(S) ---------------\r\n"
        "UNREADABLE TRACK(S) --------\r\nGOOD TRACKS ----------------\r\n";

    {   // Nothing unreadable: flush, then the cursor, then the words.
        Scenario sc(small_drive(0xFC, 2, 1), std::string(scan_c) + "<Enter>0<Enter>", console_and_disk());
        ASSERT_EQ(sc.exit_status(), 0);
        // With nothing unreadable no question is asked. The three counts go out in one pass after
        // the labels, at column 29 of rows 2 to 4, and {key} waits for the Enter.
        const std::string expected = asked + read_1_0 + read_0_0 + counts +
                                     "{at 2,29}0{at 3,29}0{at 4,29}2{flush}{at 24,10}Press ENTER to continue.{key}"
                                     "{clear}{at 0,0}FIXED DISK FORMAT MENU";
        EXPECT_NE(sc.console().find(expected), std::string::npos) << sc.console();
    }
    {   // One unreadable track: the cursor, then flush, then the question.
        testsupport::MachineOptions o = small_drive(0xFC, 2, 1);
        o.c->defects = {defect(0, 0, DefectOp::read, 0x10)};
        Scenario sc(o, std::string(scan_c) + "y<Enter><Enter>0<Enter>", console_and_disk());
        ASSERT_EQ(sc.exit_status(), 0);
        std::string retries;
        // All five tries repeat the cursor steps along with the read, so the whole string is
        // repeated and not just the disk call.
        for (int i = 0; i < 5; ++i) retries += read_0_0;
        // The single {disk 05} stands between the answer and the closing message: one listed
        // track, one format call. The flush comes after the cursor step here, the reverse of the
        // case above, so the two endings cannot share one expected text.
        const std::string expected =
            asked + read_1_0 + retries + counts +
            "{at 2,29}0{at 3,29}1{at 4,29}1{at 23,5}{flush}"
            "Do you want the unreadable track(s) to be formatted bad (Y/N)? {line 2}{disk 05}"
            "{clear}{at 0,0}The track(s) have been formatted bad.\r\n\r\nPress ENTER to continue.{key}"
            "{clear}{at 0,0}FIXED DISK FORMAT MENU";
        EXPECT_NE(sc.console().find(expected), std::string::npos) << sc.console();
    }
}

}  // namespace
