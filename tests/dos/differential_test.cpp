// The same key scripts on the virtual AT and, through `pcmachine run`,
// under DOSBox: the screens agree cell for cell, except where DOSBox
// answers differently (the table of docs/differences.md), and there the
// tests expect exactly DOSBox's answer.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/dos/runs.h"
#include "tests/support/process.h"

namespace {

using dostest::create_folder;
using dostest::differences;
using dostest::row_text;
using dostest::run_on_dosbox;
using dostest::run_on_vat;
using dostest::Screens;
using testsupport::TempDir;

// Two folders made alike, one for each run (the virtual AT's run changes
// its folder, DOSBox's works on copies).
struct Twins {
    TempDir vat, dosbox;
    explicit Twins(const std::vector<std::string>& args) {
        create_folder(vat, args);
        create_folder(dosbox, args);
    }
};

const std::vector<std::string> two_clean_drives = {"--drive", "c=100x4x17", "--drive", "d=100x4x17"};

struct Both {
    Screens vat, dosbox;
};

// The key script under DOSBox and on the virtual AT, each on a folder made
// by `pcmachine create` with `folder`.
Both run_both(const std::string& program, const std::string& keys,
              const std::vector<std::string>& folder = two_clean_drives, const std::vector<std::string>& tail = {},
              const std::vector<std::string>& options = {}) {
    Twins f(folder);
    Both b;
    b.dosbox = run_on_dosbox(program, f.dosbox, keys, tail, options);
    b.vat = run_on_vat(program, f.vat, keys, tail, options);
    return b;
}

// CMOS 12h as DOSBox computes it for drive C alone: 0Fh.
void cmos_12_as_dosbox_has_it(const TempDir& dir) {
    const auto r = testsupport::run_process(testsupport::built_file("tools/pcmachine/pcmachine"),
                                            {"cmos", dir.str(), "set", "12", "0F"});
    ASSERT_EQ(r.status, 0) << r.err;
}

void expect_same(const Screens& vat, const Screens& dosbox) {
    EXPECT_EQ(vat.status, dosbox.status) << dosbox.err;
    EXPECT_EQ(vat.shots, dosbox.shots) << differences(vat.shots, dosbox.shots);
}

TEST(OnDosbox, DiskprepMenuAndExit) {
    const std::string keys = "<snap>0<Enter>";
    const auto [v, d] = run_both("diskprep", keys, two_clean_drives);
    ASSERT_EQ(v.shots.size(), 2u);
    EXPECT_EQ(v.shots[0].rows[0], row_text("FIXED DISK FORMAT MENU"));
    expect_same(v, d);
}

TEST(OnDosbox, ChangeInterleave) {
    const std::string keys = "1<Enter><snap>17<Enter><snap>3<Enter><snap>0<Enter>";
    const auto [v, d] = run_both("diskprep", keys, two_clean_drives);
    ASSERT_EQ(v.shots.size(), 4u);
    EXPECT_EQ(v.shots[0].rows[0], row_text("CHANGE INTERLEAVE"));
    expect_same(v, d);
}

TEST(OnDosbox, DriveQuestionAndNotInstalledScreens) {
    // Drive C only: DOSBox's CMOS has drive C's type in the low nibble of
    // 12h, where an AT keeps drive D's, so under DOSBox drive C is not
    // installed and drive D is (its Surface Analysis ends on a hard read
    // error, as there is no drive 81h); the
    // virtual AT with 12h 0Fh, as DOSBox has it, gives the same screens.
    const std::vector<std::string> drive_c = {"--drive", "c=100x4x17"};
    TempDir swapped;
    create_folder(swapped, drive_c);
    cmos_12_as_dosbox_has_it(swapped);

    struct Case {
        std::string keys;
        std::string on_the_at;  // row 0 of the second snapshot, with the folder's own CMOS
        std::string as_dosbox;  // the same with 12h 0Fh
    };
    const Case cases[] = {
        {"2<Enter><snap>c<Enter><snap><Enter><snap>0<Enter>", "FIXED DISK SURFACE ANALYSIS", "Drive C is not installed."},
        {"2<Enter><snap>d<Enter><snap>y<Enter><snap>n<Enter>", "Drive D is not installed.",
         "FIXED DISK SURFACE ANALYSIS"},
    };
    for (const Case& c : cases) {
        const auto [v, d] = run_both("diskprep", c.keys, drive_c);
        ASSERT_GE(v.shots.size(), 2u) << c.keys;
        EXPECT_EQ(v.shots[0].rows[0], row_text("Which drive do you want to access (C/D)?"));
        EXPECT_EQ(v.shots[1].rows[0], row_text(c.on_the_at)) << c.keys;
        const Screens like_dosbox = run_on_vat("diskprep", swapped, c.keys);
        ASSERT_GE(like_dosbox.shots.size(), 2u);
        EXPECT_EQ(like_dosbox.shots[1].rows[0], row_text(c.as_dosbox)) << c.keys;
        expect_same(like_dosbox, d);
    }
}

TEST(OnDosbox, SurfaceAnalysisOfACleanDrive) {
    // Function 08h under DOSBox gives the cylinder count less 1 as the
    // highest cylinder, so the scan goes one cylinder further than on the
    // AT (whose top cylinder is the diagnostic one), and DOSBox reads it.
    const std::string keys = "2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>";
    const auto [v, d] = run_both("diskprep", keys, two_clean_drives);
    ASSERT_EQ(v.shots.size(), 2u);
    EXPECT_EQ(v.shots[0].rows[0], row_text("FIXED DISK SURFACE ANALYSIS"));
    EXPECT_EQ(v.shots[0].rows[4], row_text("GOOD TRACKS ---------------- 400"));
    Screens expected = v;
    expected.shots[0].rows[4] = row_text("GOOD TRACKS ---------------- 404");
    expect_same(expected, d);
}

TEST(OnDosbox, SurfaceAnalysisOfA1024CylinderDriveCountsEveryTrack) {
    // DOSBox reports highest cylinder 1023 here, the virtual AT 1022: both
    // scans start at cylinder 1023 and read 2 x 1024 tracks.
    const std::vector<std::string> drives = {"--drive", "c=1024x2x17", "--drive", "d=1024x2x17"};
    const std::string keys = "2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>";
    const auto [v, d] = run_both("diskprep", keys, drives);
    ASSERT_EQ(d.shots.size(), 2u) << d.err;
    EXPECT_EQ(d.shots[0].rows[2], row_text("BAD TRACK(S) --------------- 0"));
    EXPECT_EQ(d.shots[0].rows[3], row_text("UNREADABLE TRACK(S) -------- 0"));
    EXPECT_EQ(d.shots[0].rows[4], row_text("GOOD TRACKS ---------------- 2048"));
    expect_same(v, d);
}

TEST(OnDosbox, PrinterIsNotAttached) {
    // DOSBox has no printer port: the printout (here of drive D's hard
    // read error, drive D being taken for installed as above) finds the
    // printer not ready, as on the virtual AT with its printer off line
    // and 12h as DOSBox has it.
    TempDir dosbox, offline;
    create_folder(dosbox, {"--drive", "c=100x4x17"});
    create_folder(offline, {"--drive", "c=100x4x17", "--printer", "offline"});
    cmos_12_as_dosbox_has_it(offline);
    const std::string keys = "2<Enter>d<Enter>y<Enter><snap>y<Enter><snap>n<Enter><snap>";
    const Screens d = run_on_dosbox("diskprep", dosbox, keys);
    const Screens v = run_on_vat("diskprep", offline, keys);
    ASSERT_EQ(v.shots.size(), 4u);
    EXPECT_EQ(v.shots[1].rows[17], row_text("Printer is not attached or not on line."));
    expect_same(v, d);
}

TEST(OnDosbox, CoprotestPasses) {
    for (const std::vector<std::string>& tail : {std::vector<std::string>{}, std::vector<std::string>{"3"}}) {
        const auto [v, d] = run_both("coprotest", "", two_clean_drives, tail);
        ASSERT_EQ(v.shots.size(), 1u);
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.shots[0].rows[4], row_text("Test Successful"));
        expect_same(v, d);
    }
}

TEST(OnDosbox, DosBufferedInputTakesCtrlCAndCtrlBreakAsCharacters) {
    // DOSBox's function 0Ah checks for no break: Ctrl-C's 03h is echoed
    // (as its glyph) and kept; Ctrl-Break's 0000h, stored and followed by
    // INT 1Bh as the BIOS does, comes in as a NUL and shows as a blank.
    const std::pair<std::string, std::string> cases[] = {{"<Ctrl-C>", "\u2665"}, {"<Ctrl-Break>", " "}};
    for (const auto& [key, echo] : cases) {
        const auto [v, d] = run_both("diskprep", key);
        EXPECT_EQ(v.status, 130) << key;
        ASSERT_EQ(v.shots.size(), 1u) << key;
        EXPECT_EQ(v.shots[0].rows[9], row_text("Enter your choice: ^C")) << key;
        Screens expected = v;
        expected.status = 124;
        expected.shots[0].rows[9] = "Enter your choice: " + echo + std::string(60, ' ');
        expected.shots[0].row = 9;
        expected.shots[0].col = 20;
        expect_same(expected, d);
    }
}

TEST(OnDosbox, DosBufferedInputKeepsEsc) {
    // Real DOS and the virtual AT answer Esc in 0Ah with a backslash and a
    // fresh, empty line; DOSBox keeps the Esc in the line and echoes it
    // through its ANSI console, so "3" after it is no valid interleave.
    const std::string keys = "1<Enter><snap><Esc><snap>3<Enter><snap>";
    const auto [v, d] = run_both("diskprep", keys, two_clean_drives);
    ASSERT_EQ(v.shots.size(), 4u);
    EXPECT_EQ(v.shots[1].rows[2], row_text("Enter new interleave number (1 - 16): \\"));
    EXPECT_EQ(v.shots[2].rows[0], row_text("FIXED DISK FORMAT MENU"));
    Screens expected = v;
    for (dostest::Shot& s : expected.shots) {
        const std::string when = s.when;
        s = v.shots[0];
        s.when = when;
    }
    expected.status = 124;
    expect_same(expected, d);
}

TEST(OnDosbox, FormatFailsAsOnATrackThatWillNotFormat) {
    // DOSBox's function 05h fails (AH FFh): Conditional Format stops at
    // cylinder 0, head 0, as on the virtual AT with a format defect there.
    TempDir clean, defect;
    create_folder(clean, two_clean_drives);
    create_folder(defect, {"--drive", "c=100x4x17", "--drive", "d=100x4x17", "--defect", "c:0/0:format:FF"});
    const std::string keys = "3<Enter>c<Enter>y<Enter><snap>n<Enter><snap>";
    const Screens d = run_on_dosbox("diskprep", clean, keys);
    const Screens v = run_on_vat("diskprep", defect, keys);
    ASSERT_EQ(v.shots.size(), 3u);
    EXPECT_EQ(v.shots[0].rows[1], row_text("FORMAT ERROR"));
    expect_same(v, d);
}

// The setup form under DOSBox: what DOSBox's CMOS computes or cannot
// keep, and its clock, which follows the host's local time (taken `now`).
// `v` is the virtual AT's run with the clock at 1987-12-25 10:00:00.
void expect_setup_as_dosbox(const Screens& v, const Screens& d, std::time_t now) {
    ASSERT_EQ(d.shots.size(), v.shots.size()) << d.err;
    char today[32];
    std::strftime(today, sizeof today, "  1 Date = %m:%d:%Y", std::localtime(&now));
    Screens expected = v;
    for (size_t i = 0; i < expected.shots.size(); ++i) {
        dostest::Shot& s = expected.shots[i];
        EXPECT_EQ(s.rows[0], row_text("  1 Date = 12:25:1987"));
        EXPECT_EQ(s.rows[2].substr(0, 11), "  2 Time = ");
        s.rows[0] = row_text(today);
        // The seconds run on under DOSBox: the time is taken as it shows.
        EXPECT_EQ(d.shots[i].rows[2].substr(0, 11), "  2 Time = ");
        s.rows[2] = d.shots[i].rows[2];
        s.rows[4] = row_text("  3 FDD: A = ***         B = ***");  // 10h: DOSBox's own diskettes
        // Row 6 agrees: with both drives DOSBox's 12h is FFh, 19h and 1Ah 47.
        s.rows[10] = row_text("  6 Main Memory:            512      KB");  // 640: bit 7 of 15h lost
        s.rows[12] = row_text("  7 Extended Memory:        256      KB");  // 384: bit 7 of 17h lost
    }
    expect_same(expected, d);
}

const std::vector<std::string> at_christmas = {"--clock", "1987-12-25 10:00:00"};

TEST(OnDosbox, SetupFormAsFarAsDosboxCmosAllows) {
    const auto [v, d] = run_both("setup", "<snap><Esc><snap>n", two_clean_drives, {}, at_christmas);
    ASSERT_EQ(v.shots.size(), 3u);
    expect_setup_as_dosbox(v, d, std::time(nullptr));
}

TEST(OnDosbox, SetupFixedDiskFieldUnderDosboxRomByte) {
    // DOSBox's ROM holds 00h at F800:004Ah: the highest disk type is 15,
    // so the drives' type 47 is refused in the fixed-disk field, as on the
    // virtual AT with rom_byte 00h.
    std::vector<std::string> rom_00 = two_clean_drives;
    rom_00.insert(rom_00.end(), {"--rom-byte", "00"});
    TempDir dosbox, vat;
    create_folder(dosbox, two_clean_drives);
    create_folder(vat, rom_00);
    const std::string keys = "<Enter><Enter><Enter><Enter><snap><Enter><snap><Esc>n";
    const Screens d = run_on_dosbox("setup", dosbox, keys, {}, at_christmas);
    const std::time_t now = std::time(nullptr);
    const Screens v = run_on_vat("setup", vat, keys, {}, at_christmas);
    ASSERT_EQ(v.shots.size(), 3u);
    EXPECT_EQ(v.shots[1].rows[20], row_text("  Invalid drive type:  Valid drive types are 1 - 15, or '*' for none."));
    expect_setup_as_dosbox(v, d, now);
}

TEST(OnDosbox, SetupRestartEndsTheRunWithStatusZero) {
    TempDir dir;
    create_folder(dir, two_clean_drives);
    const Screens d = run_on_dosbox("setup", dir, "<Esc>y");
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.err.find("pcmachine: the machine restarted"), std::string::npos) << d.err;
    ASSERT_EQ(d.shots.size(), 1u);
    EXPECT_EQ(d.shots[0].when, "end");
}

}  // namespace
