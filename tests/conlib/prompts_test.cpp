// Keyboard input and the prompts, with keys typed by a script.
#include <gtest/gtest.h>

#include <sstream>

#include "conlib/keyboard.h"
#include "conlib/screen.h"
#include "machine/dos_console.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "tests/conlib/program_body.h"

namespace {

using conlib::Flag;
using conlibtest::row_text;
using conlibtest::run;

// Runs the keyboard and prompt functions as the program of a headless machine and checks what they
// return, echo and leave on the screen. Each test passes a lambda to run together with a key
// script, and the lambda stores results in locals that are compared after the run. A script that
// runs dry, or a Ctrl-C, ends the run inside the waiting call, so a local set after the call tells
// whether it came back. Tables cover the accepted and refused answers; single tests cover the
// cursor, the buffer, beeps and pauses.
struct YesNoCase {
    const char* keys;
    Flag flag;
    char shown;
};

class AskYesNo : public testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNo, AcceptsOnlyItsLettersAndBlanksTheRest) {
    testsupport::TempMachine tm;
    // A clear flag is also the result for yes, so the flag alone cannot show that the call
    // returned.
    Flag flag = Flag::clear;
    bool returned = false;
    const host::RunResult r = run(
        tm,
        [&] {
            conlib::set_cursor(5, 20);
            flag = conlib::ask_yes_no();
            returned = true;
        },
        GetParam().keys);
    ASSERT_TRUE(returned) << GetParam().keys;
    EXPECT_EQ(flag, GetParam().flag);
    // The 20 blanks are the columns left of the cursor set in the body. A refused letter still on
    // the screen would spoil the comparison.
    EXPECT_EQ(row_text(r.final_screen, 5), std::string(20, ' ') + GetParam().shown);
    EXPECT_EQ(r.final_screen.cursor_row, 5);
    // Enter brings the cursor back to column 0 but not to a new row.
    EXPECT_EQ(r.final_screen.cursor_col, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, AskYesNo,
                         testing::Values(YesNoCase{"y<Enter>", Flag::clear, 'y'},
                                         YesNoCase{"Y<Enter>", Flag::clear, 'Y'},
                                         YesNoCase{"N<Enter>", Flag::set, 'N'},
                                         YesNoCase{"n<Enter>", Flag::set, 'n'},
                                         YesNoCase{"x<Enter>y<Enter>", Flag::clear, 'y'},
                                         YesNoCase{"<Enter><Enter>n<Enter>", Flag::set, 'n'},
                                         YesNoCase{"c<Enter>1<Enter> <Enter>Y<Enter>", Flag::clear, 'Y'},
                                         // DOS refuses the second character with a beep.
                                         YesNoCase{"yn<Enter>", Flag::clear, 'y'}));

TEST(AskYesNo, ARefusedAnswerIsBlankedAndTheCursorPutBack) {
    testsupport::TempMachine tm;
    // The script answers wrongly, takes a snapshot at the repeated wait and then ends, so the call
    // never returns.
    const host::RunResult r = run(
        tm,
        [&] {
            conlib::set_cursor(16, 30);
            conlib::ask_yes_no();
        },
        "x<Enter><snap>");
    ASSERT_EQ(r.snaps.size(), 2u);
    const host::Snapshot& s = r.snaps[0];  // waiting again
    EXPECT_EQ(row_text(s, 16), "");
    EXPECT_EQ(s.cursor_row, 16);
    // Column 30 again, although Enter had ended the refused line: the prompt has to put the cursor
    // back itself.
    EXPECT_EQ(s.cursor_col, 30);
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
}

TEST(AskYesNo, SecondCharacterBeeps) {
    testsupport::TempMachine tm;
    uint64_t beeps = 0;
    run(tm,
        [&] {
            conlib::ask_yes_no();
            // Read inside the body, while the machine of this run is the current one.
            beeps = machine::Machine::current().dos().beeps();
        },
        "yy<Enter>");
    EXPECT_EQ(beeps, 1u);
}

// The BIOS numbers hard disks from 80h, so C stands for 80h and D for 81h.
struct DriveCase {
    const char* keys;
    uint8_t drive;
    char shown;
};

class AskDrive : public testing::TestWithParam<DriveCase> {};

TEST_P(AskDrive, MapsTheLetterToTheDrive) {
    testsupport::TempMachine tm;
    // Zero is neither of the expected drives, so a result that was never stored fails.
    uint8_t drive = 0;
    const host::RunResult r = run(
        tm,
        [&] {
            conlib::print_string("old text");
            drive = conlib::ask_drive();
        },
        GetParam().keys);
    EXPECT_EQ(drive, GetParam().drive);
    EXPECT_EQ(row_text(r.final_screen, 0), std::string("Which drive do you want to access (C/D)? ") + GetParam().shown);
    EXPECT_EQ(r.final_screen.cursor_row, 0);
    EXPECT_EQ(r.final_screen.cursor_col, 0);
}

INSTANTIATE_TEST_SUITE_P(Letters, AskDrive,
                         testing::Values(DriveCase{"d<Enter>", 0x81, 'd'}, DriveCase{"C<Enter>", 0x80, 'C'},
                                         DriveCase{"c<Enter>", 0x80, 'c'}, DriveCase{"D<Enter>", 0x81, 'D'},
                                         DriveCase{"e<Enter>y<Enter><Enter>d<Enter>", 0x81, 'd'}));

TEST(AskDrive, AsksAtTheTopOfAClearedScreen) {
    testsupport::TempMachine tm;
    const host::RunResult r = run(
        tm,
        [&] {
            // Row 10 lies outside the prompt's own row, so its text can vanish only if the screen
            // is cleared.
            conlib::set_cursor(10, 10);
            conlib::print_string("old text");
            conlib::ask_drive();
        },
        "<snap>");
    const host::Snapshot& s = r.snaps[0];
    EXPECT_EQ(row_text(s, 0), "Which drive do you want to access (C/D)?");
    EXPECT_EQ(row_text(s, 10), "");
    EXPECT_EQ(s.cursor_row, 0);
    // The question is 40 characters long and is followed by one blank.
    EXPECT_EQ(s.cursor_col, 41);
}

// The count is the number of characters kept in the line, without the CR.
struct NumberCase {
    const char* keys;
    uint16_t value;
    uint8_t count;
};

class ReadNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, ConvertsTheLine) {
    testsupport::TempMachine tm;
    uint16_t value = 0;
    // The start value differs from the expected counts, so the 0 for Enter alone must really have
    // been written.
    uint8_t count = 0xEE, capacity = 0;
    run(tm,
        [&] {
            value = conlib::read_number();
            // The buffer has the layout of DOS function 0Ah: the capacity, the count, then the
            // text. The capacity includes the CR, so 3 allows two digits.
            capacity = conlib::input_buffer[0];
            count = conlib::input_buffer[1];
        },
        GetParam().keys);
    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(count, GetParam().count);
    EXPECT_EQ(capacity, 3);
}

// The count follows the edited line: 5, Backspace, 8 leaves one character and the value 8.
INSTANTIATE_TEST_SUITE_P(Lines, ReadNumber,
                         testing::Values(NumberCase{"42<Enter>", 42, 2}, NumberCase{"7<Enter>", 7, 1},
                                         NumberCase{"09<Enter>", 9, 2}, NumberCase{"<Enter>", 0xFFFF, 0},
                                         NumberCase{"123<Enter>", 12, 2},  // the third is refused
                                         NumberCase{"5<Bksp>8<Enter>", 8, 1}, NumberCase{"A<Enter>", 17, 1}));

TEST(ReadLine, KeepsBytesBehindTheCrFromEarlierLines) {
    testsupport::TempMachine tm;
    uint8_t buffer[conlib::input_buffer_size] = {};
    run(tm,
        [&] {
            // The first line fills bytes 2 to 6 with a, b, c, d and CR. The second overwrites only
            // bytes 2 and 3 with z and CR, so c, d and the old CR must survive behind it.
            conlib::read_line(4);
            conlib::read_line(1);
            std::copy(conlib::input_buffer, conlib::input_buffer + conlib::input_buffer_size, buffer);
        },
        "abcd<Enter>z<Enter>");
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[2], 'z');
    EXPECT_EQ(buffer[3], '\r');
    EXPECT_EQ(buffer[4], 'c');
    EXPECT_EQ(buffer[5], 'd');
    EXPECT_EQ(buffer[6], '\r');
}

TEST(WaitForEnter, IgnoresOtherKeys) {
    testsupport::TempMachine tm;
    bool returned = false;
    host::RunResult r = run(
        tm,
        [&] {
            conlib::wait_for_enter();
            returned = true;
        },
        "<Esc> ab<F1><Enter>");
    // F1 is an extended key that arrives as two bytes, and neither may pass for Enter.
    EXPECT_TRUE(returned);
    EXPECT_EQ(row_text(r.final_screen, 0), "");  // nothing echoed

    // The second run has no Enter at all, so the flag must be reset or the first run's result
    // would still stand.
    returned = false;
    r = run(
        tm,
        [&] {
            conlib::wait_for_enter();
            returned = true;
        },
        "<Esc><Space>x");
    EXPECT_FALSE(returned);
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
}

TEST(FlushKeyboard, DiscardsTypeAheadAndReturnsWhenNothingWaits) {
    testsupport::TempMachine tm;
    size_t left = 99;
    uint8_t next = 0;
    run(tm,
        [&] {
            // If this flush asked for a key it would swallow the z from the script, and the read
            // at the end would find none.
            conlib::flush_keyboard();  // nothing waits: no key asked for
            machine::Keyboard& kb = machine::Machine::current().keyboard();
            // These keys go straight into the machine's queue, so they are already waiting when
            // the second flush starts.
            for (uint8_t ch : {'a', 'b', 'c'}) kb.push({ch, 0, false});
            conlib::flush_keyboard();
            left = kb.queued();
            next = conlib::read_key();
        },
        "z");
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(next, 'z');
}

TEST(ReadKey, ExtendedKeyComesInTwoHalves) {
    testsupport::TempMachine tm;
    // Both start values differ from the expected halves, 00h and then the scan code 3Bh.
    uint8_t first = 1, second = 0;
    run(tm,
        [&] {
            first = conlib::read_key();
            second = conlib::read_key();
        },
        "<F1>");
    EXPECT_EQ(first, 0x00);
    EXPECT_EQ(second, 0x3B);
}

TEST(ReportSuccess, WritesTheNoticeAndPausesTenTimes65536Turns) {
    testsupport::TempMachine tm;
    std::string trace;
    const host::RunResult r = run(
        tm,
        [&] {
            conlib::print_string("pass 1");
            conlib::report_success();
        },
        "", &trace, 1u << int(machine::Device::system));
    EXPECT_EQ(row_text(r.final_screen, 0), "pass 1");
    // The notice starts two rows below the earlier text, with a blank row between.
    EXPECT_EQ(row_text(r.final_screen, 1), "");
    EXPECT_EQ(row_text(r.final_screen, 2), "Test Successful");
    EXPECT_EQ(r.final_screen.cursor_row, 3);
    EXPECT_EQ(r.final_screen.cursor_col, 0);
    std::string expected;
    // The trace is limited to the system device and compared whole, so an eleventh pause or
    // another count of turns fails too.
    for (int i = 0; i < 10; ++i) expected += "{\"dev\":\"system\",\"event\":\"busy_wait\",\"iterations\":65536}\n";
    EXPECT_EQ(trace, expected);
}

}  // namespace

namespace {

TEST(AskYesNo, CtrlCEndsTheProgramThroughDos) {
    testsupport::TempMachine tm;
    bool returned = false;
    const host::RunResult r = conlibtest::run(
        tm,
        [&] {
            conlib::ask_yes_no();
            // Must not be reached: Ctrl-C ends the program from within the prompt.
            returned = true;
        },
        "x<Ctrl-C>");
    EXPECT_FALSE(returned);
    EXPECT_EQ(r.reason, machine::EndReason::ctrl_break);
    EXPECT_EQ(r.exit_status, 130);
    // The x typed first stands before the ^C, so the mark is searched for anywhere in the row.
    EXPECT_NE(conlibtest::row_text(r.final_screen, 0).find("^C"), std::string::npos);
}

}  // namespace
