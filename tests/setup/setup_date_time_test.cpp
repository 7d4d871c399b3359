// Typing the date and the time, their checks, and the clock they set.
#include <gtest/gtest.h>

#include "tests/setup/setup_scenario.h"

using namespace setup_test;

// The date fills columns 11 to 20 as month (11-12), day (14-15) and year (17-20). Typed digits
// skip the colons at 13 and 16, and after the eighth digit the cursor stays on column 20 instead
// of leaving the field.
TEST(SetupDateTime, TypingOverwritesTheDateInPlace) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "01011999<snap>3");
    // One <snap> gives two snapshots, because the end of the run adds one.
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(cells(r.snaps[0], 0, 11, 10), "01:01:1999");
    EXPECT_EQ(r.snaps[0].cursor_row, 0);
    EXPECT_EQ(r.snaps[0].cursor_col, 20);
    // A ninth digit replaces the last digit of the year.
    EXPECT_EQ(cells(r.final_screen, 0, 11, 10), "01:01:1993");
    EXPECT_EQ(r.final_screen.cursor_col, 20);
}

// 0 and 6 replace the month 12, and 3 replaces the first digit of the day 25, which leaves 35. No
// range is checked while typing; that waits until the field is left.
TEST(SetupDateTime, PartialTypingKeepsTheDigitsNotTypedOver) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "063");
    EXPECT_EQ(cells(r.final_screen, 0, 11, 10), "06:35:1987");
    EXPECT_EQ(r.final_screen.cursor_col, 15);
}

// Backspace steps back over a colon and stops at column 11. In the last case 12345 leaves the
// cursor on 18; six backspaces take it to 17, 15, 14, 12, 11 and 11 again, so the 9 lands on the
// first digit and the cursor ends on 12.
TEST(SetupDateTime, BackspaceMovesWithoutErasing) {
    struct Case { const char* keys; int col; const char* date; };
    const Case cases[] = {
        {"<Bksp>", 11, "12:25:1987"},
        {"1<Bksp>", 11, "12:25:1987"},
        {"12<Bksp>", 12, "12:25:1987"},
        {"123<Bksp>", 14, "12:35:1987"},
        {"1234<Bksp><Bksp>", 14, "12:34:1987"},
        {"12345<Bksp><Bksp><Bksp><Bksp><Bksp><Bksp>9", 12, "92:34:5987"},
    };
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        host::RunResult r = run_setup(m, c.keys);
        EXPECT_EQ(r.final_screen.cursor_col, c.col) << c.keys;
        EXPECT_EQ(cells(r.final_screen, 0, 11, 10), c.date) << c.keys;
    }
}

// The letters h, p, k and m are tried in lower case because their capitals act as arrow keys in
// the form.
TEST(SetupDateTime, OtherKeysChangeNothing) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "<Space>*ahpkm+<F1>");
    EXPECT_EQ(cells(r.final_screen, 0, 11, 10), "12:25:1987");
    EXPECT_EQ(r.final_screen.cursor_col, 11);
    EXPECT_EQ(field_at_cursor(r.final_screen), 1);
}

// Years from 1900 to 2099 pass, and the day is checked against the length of its month. February
// 29 is expected to pass in 1900 as well as in 1988 and 2000, so century years get no exception.
TEST(SetupDateTime, DatesAcceptedOrRefusedOnLeaving) {
    struct Case { const char* date; bool valid; };
    const Case cases[] = {
        {"02291988", true},  {"02292000", true},  {"02291987", false}, {"02301988", false},
        {"04311987", false}, {"04301987", true},  {"00151987", false}, {"13151987", false},
        {"12001987", false}, {"12311899", false}, {"01012100", false}, {"01012099", true},
        {"02291900", true},  {"12311999", true},  {"01011900", true},  {"09311987", false},
    };
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        host::RunResult r = run_setup(m, std::string(c.date) + "<Enter>");
        const host::Snapshot& s = r.final_screen;
        if (c.valid) {
            EXPECT_EQ(field_at_cursor(s), 2) << c.date;
        } else {
            // The run ends with the message still waiting for its key, so the item blinking is
            // still the date's.
            EXPECT_EQ(row_text(s, 20), "  Invalid date:  Correct date format is Month:Date:Year.") << c.date;
            EXPECT_EQ(row_text(s, 22), "                 Press any key.") << c.date;
            EXPECT_EQ(blinking_item(s), 1) << c.date;
        }
    }
}

// Esc checks the field just as Enter does, so a bad date gets the message in place of the Y/N
// question. The x only answers the message: the typed 13 stays in the cells and clock function 5,
// which sets the date, is not called.
TEST(SetupDateTime, RefusedDateStaysForCorrectionAndEscOffersNoPrompt) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    host::RunResult r = run_setup(m, "13<Esc><snap>x", &trace, trace_clock);
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(row_text(r.snaps[0], 20), "  Invalid date:  Correct date format is Month:Date:Year.");
    const host::Snapshot& s = r.final_screen;
    EXPECT_EQ(field_at_cursor(s), 1);
    EXPECT_EQ(cells(s, 0, 11, 10), "13:25:1987");
    EXPECT_EQ(row_text(s, 20), "  Enter the current date if different from the date shown.");
    EXPECT_TRUE(clock_calls(trace, 5).empty());
}

// The limits are tried one step beyond: hour 24, minute 60 and second 60 are refused. Down first
// leaves the unchanged date, which is valid.
TEST(SetupDateTime, TimesAcceptedOrRefusedOnLeaving) {
    struct Case { const char* time; bool valid; };
    const Case cases[] = {
        {"000000", true}, {"235959", true}, {"240000", false}, {"126000", false}, {"120060", false}, {"090500", true},
    };
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        host::RunResult r = run_setup(m, std::string("<Down>") + c.time + "<Enter>");
        const host::Snapshot& s = r.final_screen;
        if (c.valid) {
            EXPECT_EQ(field_at_cursor(s), 3) << c.time;
        } else {
            EXPECT_EQ(row_text(s, 20), "  Invalid time:  Correct time format is Hour:Min:Sec.") << c.time;
            EXPECT_EQ(row_text(s, 22), "                 Press any key.") << c.time;
        }
    }
}

// Unlike a refused date, the refused time 25:00:00 does not stay in the cells; after the keypress
// the field shows the clock's 10:00:00 again.
TEST(SetupDateTime, RefusedTimeIsReplacedByTheClockOnReentry) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "<Down>25<Enter>x");
    EXPECT_EQ(field_at_cursor(r.final_screen), 2);
    EXPECT_EQ(cells(r.final_screen, 2, 11, 8), "10:00:00");
}

TEST(SetupDateTime, TypingTheTimeStopsOnTheLastDigit) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "<Down>123456<snap>7");
    EXPECT_EQ(cells(r.snaps[0], 2, 11, 8), "12:34:56");
    EXPECT_EQ(r.snaps[0].cursor_row, 2);
    // The time takes eight cells from column 11, so its last digit is at 11 + 7 = 18, where the 7
    // then replaces the 6.
    EXPECT_EQ(r.snaps[0].cursor_col, 18);
    EXPECT_EQ(cells(r.final_screen, 2, 11, 8), "12:34:57");
}

TEST(SetupDateTime, LeavingSetsTheClockFromTheCells) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    host::RunResult r = run_setup(m, "12311987<Enter>235905<Enter>", &trace, trace_clock);
    std::vector<ClockCall> dates = clock_calls(trace, 5);
    ASSERT_EQ(dates.size(), 1u);
    // The digits reach the clock as BCD: century 19h, year 87h, month 12h, day 31h.
    EXPECT_EQ(dates[0], (ClockCall{5, 0x19, 0x87, 0x12, 0x31}));
    std::vector<ClockCall> times = clock_calls(trace, 3);
    ASSERT_EQ(times.size(), 1u);
    // Function 3 takes hour, minute and second in BCD; the last value is the daylight saving flag,
    // 0.
    EXPECT_EQ(times[0], (ClockCall{3, 0x23, 0x59, 0x05, 0x00}));
    EXPECT_EQ(field_at_cursor(r.final_screen), 3);
}

// Left in the date and Right in the time lead back to the same field, yet they count as leaving
// it: the cells are checked and the clock is set before the field is entered again.
TEST(SetupDateTime, LeftAndRightSetTheClockAndReenter) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    // Date: Left; then Down into the time, type 11, Right: the time is
    // set, the field re-entered and read from the clock again.
    host::RunResult r = run_setup(m, "<Left><Down>11<Right>", &trace, trace_clock);
    EXPECT_EQ(clock_calls(trace, 5).size(), 2u);  // Left, then Down
    std::vector<ClockCall> times = clock_calls(trace, 3);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], (ClockCall{3, 0x11, 0x00, 0x00, 0x00}));
    EXPECT_EQ(field_at_cursor(r.final_screen), 2);
    EXPECT_EQ(cells(r.final_screen, 2, 11, 8), "11:00:00");  // the clock as set, standing still
    EXPECT_EQ(clock_calls(trace, 2).size(), 3u);             // start, entry, re-entry
}

// Passing through the time field with nothing typed still writes the clock, with the 10:00:00 read
// on entry.
TEST(SetupDateTime, TimeLeftUnchangedSetsTheTimeShownOnEntry) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    run_setup(m, "<Down><Down>", &trace, trace_clock);
    std::vector<ClockCall> times = clock_calls(trace, 3);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], (ClockCall{3, 0x10, 0x00, 0x00, 0x00}));
}
