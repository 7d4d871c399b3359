// The bad-track list dialogue after a format: refusals, ranges,
// duplicates, the entry budget, the listing pages, the confirmation and the
// marking order.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using namespace diskprep_scenario;
using machine::DefectOp;

// The whole-drive road reaches the list with three calls, whatever the
// drive's size: 0Fh, 11h, 07h.
constexpr const char* xt_format_then_list = "4<Enter>c<Enter>y<Enter>y<Enter>";
// For a drive of 615 cylinders. Cylinder 0 is not offered, and the last one is the count less one.
const std::string cylinder_prompt_614 = "Input cylinder number (1-614), or press Enter to terminate: ";
// The 16 leading blanks stand for columns 0 to 15, since the question is written from column 16 of
// row 24.
const std::string confirmation_row = "                Is the bad track table correct (Y/N)?";

// Answers one cylinder prompt and one head prompt. If both values are taken, the dialogue is back
// at a cylinder prompt, so calls can be strung together; a refused value would shift the meaning
// of every key behind it.
std::string entry_keys(int cylinder, int head) {
    return std::to_string(cylinder) + "<Enter>" + std::to_string(head) + "<Enter>";
}

// One cell of the listing. It is 14 characters for a one-digit cylinder and head and 15 for a
// two-digit cylinder, which is why the gaps between entries in the expected rows vary.
std::string entry_text(int cylinder, int head) {
    return "[cyl " + std::to_string(cylinder) + " head " + std::to_string(head) + "]";
}

// Entries (1, 0) up to (n, 0), typed on a drive with room for them.
std::string entries_on_head_0(int n) {
    // Cylinders start at 1 because the prompt refuses 0, so a drive needs at least n + 1 cylinders
    // for all entries to be taken.
    std::string keys;
    for (int cyl = 1; cyl <= n; ++cyl) keys += entry_keys(cyl, 0);
    return keys;
}

TEST(BadTrackList, RefusesCylindersOutOfRangeOrNotDigitsAndHeadsAboveTheHighest) {
    // Four cylinder lines are refused before 614 is taken, then head 4 is refused and head 3
    // taken. The first snapshot is made at the next cylinder prompt, the others at the more
    // question, the listing and the closing message.
    Scenario sc(small_drive(0xFE, 615, 4),
                std::string(xt_format_then_list) +
                    "0<Enter>615<Enter>12a<Enter>12345<Enter>614<Enter>4<Enter>3<Enter>"
                    "<snap><Enter><snap>n<Enter><snap>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    ASSERT_EQ(sc.run.result.snaps.size(), 5u);  // four and the final screen
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "Do you want to enter a bad track list (Y/N)? y");
    EXPECT_EQ(row_text(s, 1), cylinder_prompt_614 + "0");
    EXPECT_EQ(row_text(s, 2), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 3), cylinder_prompt_614 + "615");
    EXPECT_EQ(row_text(s, 4), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 5), cylinder_prompt_614 + "12a");
    EXPECT_EQ(row_text(s, 6), "INVALID INPUT.");
    // 1234 is itself above 614, so the shortened line is still refused.
    EXPECT_EQ(row_text(s, 7), cylinder_prompt_614 + "1234");  // the line takes 4 characters
    EXPECT_EQ(row_text(s, 8), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 9), cylinder_prompt_614 + "614");
    EXPECT_EQ(row_text(s, 10), "Input head number (0-3): 4");
    EXPECT_EQ(row_text(s, 11), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 12), "Input head number (0-3): 3");
    // row_text leaves out trailing blanks, so the prompt's last blank is put back before
    // comparing. The cursor check below covers that blank on the screen.
    EXPECT_EQ(row_text(s, 13) + " ", cylinder_prompt_614);
    EXPECT_EQ(s.cursor_row, 13);
    EXPECT_EQ(s.cursor_col, int(cylinder_prompt_614.size()));

    const host::Snapshot& more = sc.snap(1);
    EXPECT_EQ(row_text(more, 0), "Do you want to enter more bad tracks (Y/N)?");

    const host::Snapshot& list = sc.snap(2);
    EXPECT_EQ(row_text(list, 0), "Bad track list:");
    EXPECT_EQ(row_text(list, 3), entry_text(614, 3));
    EXPECT_EQ(row_text(list, 24), confirmation_row);

    EXPECT_EQ(row_text(sc.snap(3), 0), "The track(s) have been formatted bad.");
    EXPECT_EQ(row_text(sc.snap(3), 2), "Press ENTER to continue.");

    // With model byte FEh a bad track is marked by one call of function 06h. The model FCh tests
    // further down see function 05h instead.
    std::vector<DiskCall> marks = sc.calls_of(0x06);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].is(0x06, 614, 3));
    EXPECT_EQ(marks[0].sector(), 1);
    EXPECT_EQ(marks[0].drive(), 0x80);
    EXPECT_EQ(marks[0].al, 4);
}

// Every text, flush, line and cursor of one short dialogue, in order: the
// cylinder prompt flushes the keyboard, the head prompt does not; the
// cylinder line takes 4 characters, the head line 2.
TEST(BadTrackList, TheDialogueAsTheConsoleSeesIt) {
    // Cylinder 0 and head 5 are refused once each. A refused head asks for the head again and
    // keeps cylinder 2, so the one entry ends up as (2, 1).
    Scenario sc(small_drive(0xFE, 4, 2),
                std::string(xt_format_then_list) + "0<Enter>2<Enter>5<Enter>1<Enter><Enter>n<Enter>y<Enter><Enter>0<Enter>",
                console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    const std::string cylinder_prompt = "{flush}\n\rInput cylinder number (1-3), or press Enter to terminate: {line 5}";
    const std::string head_prompt = "\n\rInput head number (0-1): {line 3}";
    // Starts at the last call of the format and ends at the menu's title. It is searched for as a
    // part of the script, since the program also writes before and after it.
    const std::string expected =
        "{disk 07}{clear}{at 0,0}{flush}Do you want to enter a bad track list (Y/N)? {line 2}" + cylinder_prompt +
        "\r\nINVALID INPUT." + cylinder_prompt + head_prompt + "\r\nINVALID INPUT." + head_prompt + cylinder_prompt +
        "{clear}{at 0,0}{flush}Do you want to enter more bad tracks (Y/N)? \n\r{line 2}"
        "{clear}{at 0,0}Bad track list:\r\n{at 3,0}[cyl 2 head 1]"
        "{at 24,16}{flush}Is the bad track table correct (Y/N)? {line 2}"
        "{disk 06}{clear}{at 0,0}The track(s) have been formatted bad.\r\n\r\nPress ENTER to continue.{key}"
        "{clear}{at 0,0}FIXED DISK FORMAT MENU";
    EXPECT_NE(sc.console().find(expected), std::string::npos) << sc.console();
}

// The refused head is typed first and the accepted one after it, at the same cylinder. Both must
// fit the two characters of the head line.
struct HeadCase {
    uint8_t heads;
    int accepted;
    int refused;
    friend void PrintTo(const HeadCase& c, std::ostream* os) {
        *os << int(c.heads) << " heads, " << c.accepted << " taken, " << c.refused << " refused";
    }
};

class HeadRange : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadRange, AcceptsUpToTheHighestHead) {
    const HeadCase& c = GetParam();
    // N to the listing leads back to the first question, and N there to the menu. The entry is
    // therefore listed but never marked, which the empty list of 06h calls confirms.
    Scenario sc(small_drive(0xFE, 3, c.heads), std::string(xt_format_then_list) + "1<Enter>" +
                                                   std::to_string(c.refused) + "<Enter>" +
                                                   std::to_string(c.accepted) + "<Enter><snap><Enter>n<Enter>"
                                                   "<snap>n<Enter>n<Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    std::string prompt = "Input head number (0-" + std::to_string(c.heads - 1) + "): ";
    // Row 0 holds the first question and row 1 the cylinder, so the two head prompts stand in rows
    // 2 and 4 with the refusal between them.
    EXPECT_EQ(row_text(s, 2), prompt + std::to_string(c.refused));
    EXPECT_EQ(row_text(s, 3), "INVALID INPUT.");
    EXPECT_EQ(row_text(s, 4), prompt + std::to_string(c.accepted));
    EXPECT_EQ(row_text(sc.snap(1), 3), entry_text(1, c.accepted));
    EXPECT_TRUE(sc.calls_of(0x06).empty());
}

// The first two cases sit on the edge, with the highest head taken and the next one refused. The
// third takes the lowest head and refuses 99, the largest number two digits can give.
INSTANTIATE_TEST_SUITE_P(Heads, HeadRange,
                         ::testing::Values(HeadCase{4, 3, 4}, HeadCase{15, 14, 15}, HeadCase{15, 0, 99}));

// The head line is not checked for digits: its value's low 8 bits are
// compared, without sign, with the highest head.
struct HeadLineCase {
    // At most two characters, the room of the head line.
    const char* typed;
    int head;  // -1: refused
    friend void PrintTo(const HeadLineCase& c, std::ostream* os) { *os << '"' << c.typed << "\" gives " << c.head; }
};

class HeadLine : public ::testing::TestWithParam<HeadLineCase> {};

TEST_P(HeadLine, TakesTheLowEightBitsUnsigned) {
    const HeadLineCase& c = GetParam();
    // Refused: Enter alone at the head prompt again, N to more. Taken: N to
    // more, N to the listing, N to the first question.
    std::string rest = c.head < 0 ? "<Enter>n<Enter>0<Enter>" : "<Enter>n<Enter><snap>n<Enter>n<Enter>0<Enter>";
    // Row 1 has the cylinder and row 2 the typed head, so row 3 tells the outcomes apart: the
    // refusal text or the next cylinder prompt.
    Scenario sc(small_drive(0xFE, 3, 15), std::string(xt_format_then_list) + "1<Enter>" + c.typed + "<Enter><snap>" + rest);
    ASSERT_EQ(sc.exit_status(), 0);
    // In the refused case cylinder 1 never gets a head. The list stays empty, and N to the more
    // question goes straight to the menu without a listing.
    if (c.head < 0) {
        EXPECT_EQ(row_text(sc.snap(0), 3), "INVALID INPUT.") << c.typed;
        EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
    } else {
        EXPECT_EQ(row_text(sc.snap(0), 3), "Input cylinder number (1-2), or press Enter to terminate:") << c.typed;
        EXPECT_EQ(row_text(sc.snap(1), 3), entry_text(1, c.head));
    }
}

// "J0": (4Ah - 30h) x 10 + 0 = 260, low 8 bits 4. "/": FFFFh, low 8 bits FFh.
INSTANTIATE_TEST_SUITE_P(Lines, HeadLine,
                         ::testing::Values(HeadLineCase{"J0", 4}, HeadLineCase{"/", -1}, HeadLineCase{"07", 7}));

TEST(BadTrackList, EnterAloneAtTheHeadDropsTheCylinderAndAnEmptyListWritesNothing) {
    // Cylinder 2 is already taken when Enter alone answers the head prompt. That ends the round
    // just as Enter at the cylinder prompt does.
    Scenario sc(small_drive(0xFE, 3, 2), std::string(xt_format_then_list) + "2<Enter><Enter><snap>n<Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "Do you want to enter more bad tracks (Y/N)?");
    // The more question is followed by a line feed and a carriage return, so its answer is typed
    // at the start of row 1.
    EXPECT_EQ(s.cursor_row, 1);
    EXPECT_EQ(s.cursor_col, 0);
    // No listing: back at the menu, the disk only formatted.
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
    EXPECT_EQ(sc.calls_of(0x06).size(), 0u);
}

TEST(BadTrackList, KeepsOneEntryForATrackTypedTwiceAndMoreGoesOnEntering) {
    // The second (1, 0) repeats within a round and the third comes after Y to the more question.
    // Both are dropped only if the whole table is searched, not just the entries of the current
    // round.
    Scenario sc(small_drive(0xFE, 3, 2), std::string(xt_format_then_list) + entry_keys(1, 0) + entry_keys(1, 0) +
                                             "<Enter>y<Enter>" + entry_keys(2, 1) + entry_keys(1, 0) +
                                             "<Enter>n<Enter><snap>y<Enter><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    // Entries stand 26 columns apart, so the 14 characters of the first are followed by 12 blanks.
    EXPECT_EQ(cells(s, 3, 0, 26), entry_text(1, 0) + std::string(26 - entry_text(1, 0).size(), ' '));
    EXPECT_EQ(row_text(s, 3), entry_text(1, 0) + std::string(26 - entry_text(1, 0).size(), ' ') + entry_text(2, 1));
    EXPECT_EQ(row_text(s, 4), "");
    // Marked newest first.
    EXPECT_EQ(tracks_of(sc.calls_of(0x06)), (std::vector<Track>{{2, 1}, {1, 0}}));
}

TEST(BadTrackList, SeventyEntriesFillAPageAndGoOnAfterAKeyThenNStartsOver) {
    // The x has no Enter because the More line takes a single key; an Enter here would be left
    // over for the confirmation. The first N answers the more question, the second the
    // confirmation and the third the first question.
    Scenario sc(small_drive(0xFE, 80, 1), std::string(xt_format_then_list) + entries_on_head_0(70) +
                                              "<Enter>n<Enter><snap>x<snap>n<Enter><snap>n<Enter>0<Enter>",
                console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    // Three from the keys and the final screen.
    ASSERT_EQ(sc.run.result.snaps.size(), 4u);

    // The More line's line feed has scrolled the page up by one row.
    const host::Snapshot& first = sc.snap(0);
    EXPECT_EQ(row_text(first, 0), "");
    EXPECT_EQ(row_text(first, 1), "");
    // A page has 22 rows of three entries, rows 3 to 24, which makes 66. Entry k is written at row
    // 3 + k / 3 and column 26 * (k % 3), and after the scroll it is one row higher: k = 65 was at
    // row 24, column 52, and is now at row 23.
    for (int k = 0; k < 66; ++k) {
        std::string text = entry_text(k + 1, 0);
        EXPECT_EQ(cells(first, 2 + k / 3, 26 * (k % 3), text.size()), text) << k;
    }
    EXPECT_EQ(row_text(first, 24), "----More----   Press any key to continue.");

    const host::Snapshot& second = sc.snap(1);
    EXPECT_EQ(row_text(second, 0), "Bad track list:");
    EXPECT_EQ(row_text(second, 1), "");
    EXPECT_EQ(row_text(second, 2), "");
    // Four of the 70 entries are left for this page, three in row 3 and one in row 4. Two-digit
    // cylinders make a cell 15 characters long, so 11 blanks fill it up to 26.
    EXPECT_EQ(row_text(second, 3), entry_text(67, 0) + "           " + entry_text(68, 0) + "           " +
                                       entry_text(69, 0));
    EXPECT_EQ(row_text(second, 4), entry_text(70, 0));
    EXPECT_EQ(row_text(second, 5), "");
    EXPECT_EQ(row_text(second, 24), confirmation_row);
    EXPECT_EQ(second.cursor_row, 24);
    // The question starts at column 16 and takes 38 characters with its trailing blank, 16 + 38 =
    // 54.
    EXPECT_EQ(second.cursor_col, 54);

    // N empties the table and asks the first question again.
    const host::Snapshot& again = sc.snap(2);
    EXPECT_EQ(row_text(again, 0), "Do you want to enter a bad track list (Y/N)?");
    for (int row = 1; row < 25; ++row) EXPECT_EQ(row_text(again, row), "") << row;
    EXPECT_TRUE(sc.calls_of(0x06).empty());

    // The More line right after the last entry of row 24, one BIOS key,
    // the next page.
    EXPECT_NE(sc.console().find("{at 24,52}[cyl 66 head 0]{flush}\n\r----More----   Press any key to continue."
                                "{bios key}{clear}{at 0,0}Bad track list:\r\n{at 3,0}[cyl 67 head 0]{at 3,26}"),
              std::string::npos);
}

// The More line reads its key through the BIOS, which gives a Ctrl-Break
// as the zero word; the break itself stays raised for DOS, so the next
// page's first line through DOS ends the program and nothing is marked.
// A Ctrl-C read there is an ordinary key.
TEST(BadTrackList, CtrlBreakAtTheMoreLineEndsTheProgramAtTheNextPage) {
    // Stops at the More line with 66 entries shown and four to come, so the next key is the one
    // read through the BIOS.
    const std::string to_more = std::string(xt_format_then_list) + entries_on_head_0(70) + "<Enter>n<Enter>";
    // If the program went on after the break, the y would confirm the list and marking would
    // start. The check for no 06h calls depends on that key being there.
    Scenario broken(small_drive(0xFE, 80, 1), to_more + "<Ctrl-Break>y<Enter>0<Enter>", console_and_disk());
    EXPECT_EQ(broken.run.result.reason, machine::EndReason::ctrl_break);
    EXPECT_EQ(broken.exit_status(), 130);
    // The trace records the call for the B of the heading, yet the screen has only ^C in that row:
    // the break ends the call before the character is shown.
    EXPECT_EQ(row_text(broken.final_screen(), 0), "^C");
    EXPECT_TRUE(broken.calls_of(0x06).empty());
    // The first character of the next page is where DOS saw the break.
    const std::string console = broken.console();
    const std::string end = "{bios key}{clear}{at 0,0}B";
    // The min keeps the start position from wrapping around when the script is shorter than the
    // expected end. The comparison then fails with the whole script shown instead of substr
    // throwing.
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), end.size())), end);

    // Ctrl-C turns the page like the x of the test above, and the program then runs to its normal
    // exit.
    Scenario ctrl_c(small_drive(0xFE, 80, 1), to_more + "<Ctrl-C><snap>n<Enter>n<Enter>0<Enter>");
    EXPECT_EQ(ctrl_c.exit_status(), 0);
    EXPECT_EQ(row_text(ctrl_c.snap(0), 3), entry_text(67, 0) + "           " + entry_text(68, 0) + "           " +
                                               entry_text(69, 0));
}

TEST(BadTrackList, SixtySixEntriesFitOnePageAndTheQuestionOverwritesRow24) {
    // 66 is exactly 22 rows of three. The More line may appear only when a further entry follows,
    // so a full page goes straight to the confirmation.
    Scenario sc(small_drive(0xFE, 80, 1), std::string(xt_format_then_list) + entries_on_head_0(66) +
                                              "<Enter>n<Enter><snap>n<Enter>n<Enter>0<Enter>",
                console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 0), "Bad track list:");
    EXPECT_EQ(row_text(s, 3), entry_text(1, 0) + "            " + entry_text(2, 0) + "            " + entry_text(3, 0));
    EXPECT_EQ(row_text(s, 23), entry_text(61, 0) + "           " + entry_text(62, 0) + "           " +
                                   entry_text(63, 0));
    // From column 16 on the question stands over entries 65 and 66.
    EXPECT_EQ(row_text(s, 24), entry_text(64, 0) + " Is the bad track table correct (Y/N)? yl 66 head 0]");
    // The question covers columns 16 to 53. Entry 65, from column 26, vanishes under it, and entry
    // 66, from column 52, loses its first two characters.
    EXPECT_EQ(s.cursor_row, 24);
    EXPECT_EQ(s.cursor_col, 54);
    EXPECT_EQ(sc.console().find("----More----"), std::string::npos);
    EXPECT_EQ(sc.console().find("{bios key}"), std::string::npos);
}

TEST(BadTrackList, NToTheConfirmationEmptiesTheTableBeforeTheNextList) {
    // The first N ends the entering, the second rejects the listing, and Y opens a new list.
    // Without the emptying, (1, 0) and (2, 1) would be listed before (3, 0) and marked as well.
    Scenario sc(small_drive(0xFE, 4, 2), std::string(xt_format_then_list) + entry_keys(1, 0) + entry_keys(2, 1) +
                                             "<Enter>n<Enter>n<Enter>y<Enter>" + entry_keys(3, 0) +
                                             "<Enter>n<Enter><snap>y<Enter><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 3), entry_text(3, 0));
    EXPECT_EQ(row_text(s, 4), "");
    EXPECT_EQ(tracks_of(sc.calls_of(0x06)), (std::vector<Track>{{3, 0}}));
}

TEST(BadTrackList, MarksTheEntriesNewestFirstOnTheTrackByTrackRoad) {
    Scenario sc(small_drive(0xFC, 3, 2), std::string("4<Enter>c<Enter>y<Enter>y<Enter>") + entry_keys(1, 0) +
                                             entry_keys(2, 1) + entry_keys(1, 1) +
                                             "<Enter>n<Enter>y<Enter><snap><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> formats = sc.calls_of(0x05);
    // With model byte FCh each track is formatted by its own call of function 05h: 3 cylinders by
    // 2 heads give 6 calls, and the marks follow as 3 more calls of the same function.
    ASSERT_EQ(formats.size(), 6u + 3u);
    std::vector<DiskCall> marks(formats.begin() + 6, formats.end());
    EXPECT_EQ(tracks_of(marks), (std::vector<Track>{{1, 1}, {2, 1}, {1, 0}}));
    for (const DiskCall& c : marks) {
        // 11h is 17, the number of sectors in start_list. A mark differs from a normal format by
        // the flag 80h in front of every sector number, where a good track has 0.
        EXPECT_EQ(c.al, 0x11);
        EXPECT_EQ(c.ids, ids_text(0x80, start_list));
    }
    EXPECT_EQ(row_text(sc.snap(0), 0), "The track(s) have been formatted bad.");
}

TEST(BadTrackList, AMarkingFailureShowsTheTrackAndLeavesTheOlderEntries) {
    testsupport::MachineOptions o = small_drive(0xFC, 3, 2);
    // Formatting cylinder 2, head 1 fails with status 20h, which stops the marking at the second
    // of three entries.
    o.c->defects = {defect(2, 1, DefectOp::format, 0x20, 0)};
    // The unconditional format itself would stop on the defect: mark the
    // list after a conditional format that finds the track already bad.
    o.c->marked_bad = {{2, 1}};
    // A second conditional format afterwards shows the table's flags good
    // again.
    Scenario sc(o, std::string("3<Enter>c<Enter>y<Enter>y<Enter>") + entry_keys(1, 0) + entry_keys(2, 1) +
                       entry_keys(1, 1) + "<Enter>n<Enter>y<Enter><snap>n<Enter>3<Enter>c<Enter>y<Enter>n<Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    std::vector<DiskCall> formats = sc.calls_of(0x05);
    // The first format makes 5 calls, as it passes over (2, 1) among the 6 tracks. Marking takes 1
    // call for (1, 1) and 5 for (2, 1), and the second format makes 4.
    ASSERT_EQ(formats.size(), 5u + 1u + 5u + 4u);
    std::vector<DiskCall> marks(formats.begin() + 5, formats.begin() + 11);
    // (1, 1) is the newest entry and succeeds at once. (2, 1) is called five times before the
    // error is shown, and (1, 0), the oldest, is never reached.
    EXPECT_EQ(tracks_of(marks), (std::vector<Track>{{1, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}));
    const host::Snapshot& s = sc.snap(0);
    EXPECT_EQ(row_text(s, 1), "FORMAT ERROR");
    EXPECT_EQ(row_text(s, 2), "CYLINDER ---    2");
    EXPECT_EQ(row_text(s, 3), "HEAD     ---    1");
    std::vector<DiskCall> after(formats.begin() + 11, formats.end());
    // The second format shows what the marking left on the drive: (1, 1) is now passed over
    // together with (2, 1), while (1, 0) is still formatted as a good track.
    EXPECT_EQ(tracks_of(after), (std::vector<Track>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}));
    // Marking uses the same sector table with its flags at 80h. Were they left so after the
    // failure, this format would mark the good tracks bad.
    for (const DiskCall& c : after) EXPECT_EQ(c.ids, ids_text(0, start_list));
    EXPECT_EQ(row_text(sc.final_screen(), 0), "FIXED DISK FORMAT MENU");
}

TEST(BadTrackList, AfterAllEntryTurnsTheTableIsFull) {
    std::string turns;
    // The same track each time, so the table holds one entry while 1023 turns are used up. The
    // full message follows the count of turns, not the number of entries.
    for (int i = 0; i < 1023; ++i) turns += entry_keys(1, 0);
    for (const char* answer : {"n", "y"}) {
        // No Enter ends the list, since the message comes by itself after the last turn. The keys
        // behind the snapshot serve both answers: with Y they reject the listing and decline a new
        // list, with N they go to the menu, where 0 still exits.
        Scenario sc(small_drive(0xFE, 3, 2), std::string(xt_format_then_list) + turns + "<snap>" + answer +
                                                 "<Enter><snap>n<Enter>n<Enter>0<Enter>");
        ASSERT_EQ(sc.exit_status(), 0);
        const host::Snapshot& s = sc.snap(0);
        EXPECT_EQ(row_text(s, 0), "Bad track table full.");
        EXPECT_EQ(row_text(s, 1), "To continue recording,  enter Y.");
        EXPECT_EQ(row_text(s, 2), "To terminate recording, enter N.");
        EXPECT_EQ(s.cursor_row, 3);
        const host::Snapshot& next = sc.snap(1);
        // N gives up the recorded entry without a listing, while Y goes on to the listing and does
        // not ask for another cylinder.
        if (answer[0] == 'n') {
            EXPECT_EQ(row_text(next, 0), "FIXED DISK FORMAT MENU");
        } else {
            EXPECT_EQ(row_text(next, 3), entry_text(1, 0));
            EXPECT_EQ(row_text(next, 24), confirmation_row);
        }
        EXPECT_TRUE(sc.calls_of(0x06).empty());
    }
}

TEST(BadTrackList, YesToTheMoreQuestionUsesATurn) {
    std::string turns;
    // Runs through four tracks in the order (1, 0), (2, 0), (1, 1), (2, 1) and then repeats them.
    // The 1022 entries and the Y make 1023 turns, so the full message stands where the next
    // cylinder prompt would be.
    for (int i = 0; i < 1022; ++i) turns += entry_keys(1 + i % 2, i / 2 % 2);
    Scenario sc(small_drive(0xFE, 3, 2),
                std::string(xt_format_then_list) + turns + "<Enter>y<Enter><snap>y<Enter><snap>y<Enter><Enter>0<Enter>");
    ASSERT_EQ(sc.exit_status(), 0);
    EXPECT_EQ(row_text(sc.snap(0), 0), "Bad track table full.");
    const host::Snapshot& list = sc.snap(1);
    EXPECT_EQ(row_text(list, 3), entry_text(1, 0) + "            " + entry_text(2, 0) + "            " +
                                     entry_text(1, 1));
    EXPECT_EQ(row_text(list, 4), entry_text(2, 1));
    // The repeats do not move an entry, so the marking order is the reverse of the first time each
    // track was typed.
    EXPECT_EQ(tracks_of(sc.calls_of(0x06)), (std::vector<Track>{{2, 1}, {1, 1}, {2, 0}, {1, 0}}));
}

}  // namespace
