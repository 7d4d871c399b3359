// The numeric keypad in a real terminal: once the front end switches the
// keypad on, a terminal sends its own sequences for the keypad keys, and
// they must reach the PC as the keys of a PC keypad with Num Lock on.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal_keys.h"
#include "terminal_fixture.h"
#include "tmux_session.h"

using termtest::TmuxSession;

namespace {

using termtest::screen_row;

class TerminalKeypad : public termtest::MachineInTerminal {
protected:
    std::string setup_command() const { return program("setup", "--clock '1987-12-25 10:00:00'"); }
};

// The default machine stores 384 KB of extended memory.
TEST_F(TerminalKeypad, PlusMinusDigitsAndEnterOfTheKeypadInTheExtendedMemoryField) {
    TmuxSession s(setup_command());
    ASSERT_TRUE(s.wait_for("Instructions:")) << s.capture();
    s.send("Up Up");
    ASSERT_TRUE(s.wait_for("Enter extended memory size")) << s.capture();
    s.send("KP+");
    ASSERT_TRUE(s.wait_for("Extended Memory:        448")) << s.capture();
    s.send("KP- KP-");
    ASSERT_TRUE(s.wait_for("Extended Memory:        320")) << s.capture();
    s.send("KP1 KP2 KP8");
    ASSERT_TRUE(s.wait_for("Extended Memory:        128")) << s.capture();
    s.send("KPEnter");
    ASSERT_TRUE(s.wait_for("Correct installation status of 80287 coprocessor")) << s.capture();
    EXPECT_EQ(s.cursor(), "14,23");
    EXPECT_EQ(s.capture().find("Is all the information correct"), std::string::npos) << s.capture();
    s.send("C-c");
    ASSERT_TRUE(s.wait_for("DONE")) << s.capture();
}

TEST_F(TerminalKeypad, EveryKeypadDigitTypesItsDigit) {
    TmuxSession s(setup_command());
    ASSERT_TRUE(s.wait_for("Instructions:")) << s.capture();
    s.send("Down");  // the time field: six digits
    ASSERT_TRUE(s.wait_for("Enter the current time")) << s.capture();
    s.send("KP0 KP1 KP2 KP3 KP4 KP5");
    ASSERT_TRUE(s.wait_for("2 Time = 01:23:45")) << s.capture();
    s.send("Left");  // checked, the clock set, the field entered again
    ASSERT_TRUE(s.wait_for("2 Time = 01:23:45")) << s.capture();
    s.send("KP2 KP0 KP6 KP7 KP8 KP9");
    ASSERT_TRUE(s.wait_for("2 Time = 20:67:89")) << s.capture();
    EXPECT_EQ(screen_row(s.capture(), 20), "  Enter the current time if different from time shown.");
    s.send("C-c");
    ASSERT_TRUE(s.wait_for("DONE")) << s.capture();
}

// A PC keypad with Num Lock on: the character and the keypad's scan code.
TEST(TerminalKeypadKeys, KeypadCodesGiveTheCharacterAndTheKeypadScanCode) {
    struct Case {
        const char* sequence;
        uint8_t ascii, scan;
    } cases[] = {
        {"\033Op", '0', 0x52}, {"\033Oq", '1', 0x4F}, {"\033Or", '2', 0x50}, {"\033Os", '3', 0x51},
        {"\033Ot", '4', 0x4B}, {"\033Ou", '5', 0x4C}, {"\033Ov", '6', 0x4D}, {"\033Ow", '7', 0x47},
        {"\033Ox", '8', 0x48}, {"\033Oy", '9', 0x49}, {"\033Ok", '+', 0x4E}, {"\033Om", '-', 0x4A},
        {"\033Oj", '*', 0x37}, {"\033Oo", '/', 0x35}, {"\033On", '.', 0x53}, {"\033OM", 0x0D, 0x1C},
    };
    auto keys = host::keypad_keys();
    ASSERT_EQ(keys.size(), std::size(cases));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_STREQ(keys[i].sequence, cases[i].sequence) << i;
        auto k = host::keystroke_for_terminal_key(host::keypad_code(i));
        ASSERT_TRUE(k) << i;
        EXPECT_EQ(k->ascii, cases[i].ascii) << i;
        EXPECT_EQ(k->scan, cases[i].scan) << i;
        EXPECT_FALSE(k->ctrl_break) << i;
    }
}

}  // namespace
