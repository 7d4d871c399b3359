// diskprep's start-up and main menu, run whole with scripted keys.
#include <gtest/gtest.h>

#include <string>

#include "diskprep/disk_state.h"
#include "diskprep/diskprep.h"
#include "host/headless.h"
#include "machine/machine.h"
#include "tests/diskprep/disk_ops_scenario.h"

namespace {

using diskprep::disk_state;
using diskprep_scenario::row_text;

// The index is the screen row. The texts carry no trailing blanks, because the row text they are
// compared with has none; the blank after the last line shows only in the cursor position.
const char* const menu_rows[10] = {"FIXED DISK FORMAT MENU",
                                   "",
                                   "1 ----- Change Interleave",
                                   "2 ----- Surface Analysis",
                                   "3 ----- Conditional Format",
                                   "4 ----- Unconditional Format",
                                   "",
                                   "0 ----- Exit",
                                   "",
                                   "Enter your choice:"};

// The menu as drawn afresh, waiting for the choice.
void expect_menu_waiting(const host::Snapshot& s) {
    for (int row = 0; row < 10; ++row) EXPECT_EQ(row_text(s, row), menu_rows[row]) << "row " << row;
    for (int row = 10; row < 25; ++row) EXPECT_EQ(row_text(s, row), "") << "row " << row;
    // The first two characters are the attribute of the top left cell in hex; 07 is the normal
    // light grey on black.
    EXPECT_EQ(s.attrs[0].substr(0, 2), "07");
    EXPECT_EQ(s.cursor_row, 9);
    // The question is 18 characters long and a blank follows it, so the answer starts in column
    // 19.
    EXPECT_EQ(s.cursor_col, 19);
}

// The second snapshot is the one the run adds at its end. The typed 0 is still on row 9 of the
// final screen, so leaving the program does not clear it.
TEST(Menu, DrawsItsTextAndExitsOnZero) {
    testsupport::TempMachine tm;
    const host::RunResult r = tm.run(diskprep_main, "<snap>0<Enter>");
    ASSERT_EQ(r.snaps.size(), 2u);
    expect_menu_waiting(r.snaps[0]);
    EXPECT_EQ(r.reason, machine::EndReason::dos_exit);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(row_text(r.final_screen, 9), "Enter your choice: 0");
}

// The value put in AL before the start comes back as the exit status. It must survive a refused
// choice and a redraw as well, which the third script checks. Every script gets its own machine,
// since the AL value is set on the machine and not on the run.
TEST(Menu, ExitGivesBackTheValueDosHandedOver) {
    testsupport::TempMachine tm;
    for (const char* keys : {"0<Enter>", "00<Enter>", "7<Enter>0<Enter>"}) {
        machine::Machine m(tm.config());
        m.set_start_al(0xFF);
        const host::RunResult r = host::run_headless(m, diskprep_main, keys);
        EXPECT_EQ(r.reason, machine::EndReason::dos_exit) << keys;
        EXPECT_EQ(r.exit_status, 0xFF) << keys;
    }
}

TEST(Menu, ExitsThroughDosFunction4Ch) {
    testsupport::TempMachine tm;
    std::string trace;
    // The mask lets only DOS calls into the trace, so the last record is the program's last DOS
    // call.
    tm.run(diskprep_main, "0<Enter>", "", &trace, 1u << int(machine::Device::dos));
    ASSERT_GE(trace.size(), 2u);
    const size_t last = trace.rfind('{');
    // The trace writes AH in decimal, and 76 is 4Ch. Searching from the last opening brace keeps
    // an earlier call from passing the check.
    EXPECT_NE(trace.find("\"ah\":76", last), std::string::npos) << trace.substr(last);
}

TEST(Menu, RedrawsOnAnythingOutsideItsChoices) {
    testsupport::TempMachine tm;
    // These cover unused digits, a two-digit number that begins with a valid choice, an empty line
    // and input that is no number. None may start an item: the menu must be back with an empty
    // answer field.
    for (const char* choice : {"5", "9", "44", "", "x", "-", "<Esc>"}) {
        const std::string keys = std::string(choice) + "<Enter><snap>0<Enter>";
        const host::RunResult r = tm.run(diskprep_main, keys);
        ASSERT_EQ(r.snaps.size(), 2u) << choice;
        expect_menu_waiting(r.snaps[0]);
        EXPECT_EQ(r.reason, machine::EndReason::dos_exit) << choice;
    }
}

// The script has no exit choice. When the keys are used up the run ends with a reason of its own,
// and the final screen is the redrawn menu still waiting.
TEST(Menu, RunsStillAfterKeysRunOut) {
    testsupport::TempMachine tm;
    const host::RunResult r = tm.run(diskprep_main, "5<Enter>");
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
    expect_menu_waiting(r.final_screen);
}

// The choice counts as a number, not as its first character, so 01 is the same as 1.
TEST(Menu, LeadingZeroChoosesChangeInterleave) {
    testsupport::TempMachine tm;
    const host::RunResult r = tm.run(diskprep_main, "01<Enter><snap>3<Enter><snap>0<Enter>");
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(row_text(r.snaps[0], 0), "CHANGE INTERLEAVE");
    expect_menu_waiting(r.snaps[1]);
    EXPECT_EQ(disk_state.interleave, 3);
}

TEST(Menu, DriveDMissingIsReportedAndEnterReturnsToTheMenu) {
    testsupport::TempMachine tm;  // drive C only
    for (const char* item : {"2", "3", "4"}) {
        // The drive letter goes in as a small d and the message names it as D. The x and Esc come
        // before the Enter, and none of them may show up in the answer field when the menu
        // returns.
        const std::string keys = std::string(item) + "<Enter>d<Enter><snap>x<Esc><Enter><snap>0<Enter>";
        const host::RunResult r = tm.run(diskprep_main, keys);
        ASSERT_EQ(r.snaps.size(), 3u) << item;
        const host::Snapshot& s = r.snaps[0];
        EXPECT_EQ(row_text(s, 0), "Drive D is not installed.") << item;
        EXPECT_EQ(row_text(s, 1), "Press ENTER to continue.") << item;
        for (int row = 2; row < 25; ++row) EXPECT_EQ(row_text(s, row), "") << item << " row " << row;
        EXPECT_EQ(s.cursor_row, 2);
        EXPECT_EQ(s.cursor_col, 0);
        expect_menu_waiting(r.snaps[1]);
        EXPECT_EQ(r.exit_status, 0);
    }
}

// The record is global and keeps its values after a run, which is why tests can read it
// afterwards. The next start must therefore reset it: the interleave left at 5 and the two planted
// counts may not carry over.
TEST(Menu, ResetsItsRecordAtEveryStart) {
    testsupport::TempMachine tm;
    tm.run(diskprep_main, "1<Enter>5<Enter>0<Enter>");
    EXPECT_EQ(disk_state.interleave, 5);
    disk_state.flagged_count = 77;
    disk_state.cylinder_count = 12;
    tm.run(diskprep_main, "0<Enter>");
    EXPECT_EQ(disk_state.interleave, 2);
    // Byte 3 is the sector number of pair 1. At interleave 5 it was 8, since 7 * 5 mod 17 = 1; the
    // start list puts 10 there.
    EXPECT_EQ(disk_state.sector_id_table[3], 10);  // the start list again
    EXPECT_EQ(disk_state.flagged_count, 0);
    EXPECT_EQ(disk_state.cylinder_count, 0);
}

// A BIOS model byte and the two start values the program must derive from it.
struct StartCase {
    uint8_t model;
    uint8_t bad_flag_status;
    uint8_t interleave;
};

class StartUp : public testing::TestWithParam<StartCase> {};

TEST_P(StartUp, TakesTheModelAndDriveC) {
    testsupport::MachineOptions o;
    o.model = GetParam().model;
    testsupport::TempMachine tm(o);
    tm.run(diskprep_main, "0<Enter>");
    // Model FB is recorded as FE, so later checks for FE cover both.
    EXPECT_EQ(disk_state.machine_model, GetParam().model == 0xFB ? 0xFE : GetParam().model);
    EXPECT_EQ(disk_state.sectors_per_track, 17);
    EXPECT_EQ(disk_state.bad_flag_status, GetParam().bad_flag_status);
    EXPECT_EQ(disk_state.interleave, GetParam().interleave);
}

// Only FC takes 0x0A as the status of a track marked bad; the others take 0x0B. Interleave 4 goes
// with FE and FB alone, so FF shares their status but starts at 2.
INSTANTIATE_TEST_SUITE_P(Models, StartUp,
                         testing::Values(StartCase{0xFC, 0x0A, 2}, StartCase{0xFE, 0x0B, 4},
                                         StartCase{0xFB, 0x0B, 4}, StartCase{0xFF, 0x0B, 2}));

// Drive C absent (or answering 0 sectors per track): the menu still works,
// every item reports drive C as missing without touching a disk, and no
// table is built.
TEST(StartUp, WithoutDriveCEveryItemReportsItMissing) {
    testsupport::MachineOptions o;
    // An empty option stands for a machine with no drive C at all, unlike one whose drive reports
    // 0 sectors.
    o.c.reset();
    testsupport::TempMachine tm(o);
    for (const char* item : {"1", "2", "3", "4"}) {
        std::string trace;
        const std::string keys = std::string("<snap>") + item + "<Enter><snap><Enter><snap>0<Enter>";
        // The trace is limited to disk calls and is started anew for each item, so the count at
        // the end of the loop belongs to one run.
        const host::RunResult r = tm.run(diskprep_main, keys, "", &trace, 1u << int(machine::Device::disk));
        ASSERT_EQ(r.snaps.size(), 4u) << item;
        expect_menu_waiting(r.snaps[0]);
        EXPECT_EQ(row_text(r.snaps[1], 0), "Drive C is not installed.") << item;
        EXPECT_EQ(row_text(r.snaps[1], 1), "Press ENTER to continue.") << item;
        expect_menu_waiting(r.snaps[2]);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(disk_state.sectors_per_track, 0);
        for (uint8_t b : disk_state.sector_id_table) ASSERT_EQ(b, 0);
        // Only the geometry question of start-up reached the disk.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
    }
}

}  // namespace

namespace {

// Ctrl-Break ends the run with its own reason and status 130, not through the menu's exit, which
// would hand back the starting AL value.
TEST(Menu, CtrlBreakAtTheChoiceEndsTheProgram) {
    testsupport::TempMachine tm;
    const host::RunResult r = tm.run(diskprep_main, "<Ctrl-Break>");
    EXPECT_EQ(r.reason, machine::EndReason::ctrl_break);
    EXPECT_EQ(r.exit_status, 130);
}

}  // namespace

namespace {

using diskprep_scenario::console_and_disk;
using diskprep_scenario::Scenario;
using diskprep_scenario::small_drive;

TEST(Menu, DriveNotInstalledClearsFlushesThenWaitsForEnter) {
    Scenario sc(small_drive(0xFC, 2, 1), "2<Enter>d<Enter><Enter>0<Enter>", console_and_disk());
    ASSERT_EQ(sc.exit_status(), 0);
    // The text must match without a gap, and the log also carries disk calls, so this shows that
    // the missing drive is reported without any call between the answer and the return to the
    // menu.
    EXPECT_NE(sc.console().find("(C/D)? {line 2}{clear}{at 0,0}{flush}Drive D is not installed.\r\n"
                                "Press ENTER to continue.\r\n{key}{clear}{at 0,0}FIXED DISK FORMAT MENU"),
              std::string::npos)
        << sc.console();
}

}  // namespace
