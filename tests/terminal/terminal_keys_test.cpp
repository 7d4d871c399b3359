/*
 * Checks the translations between a terminal and the PC: key codes to a character and scan code,
 * attribute bytes to a look, and PC colours to curses colours and pair numbers. The tests call the
 * host functions directly with plain numbers and never start curses, so they need no terminal and
 * can run in any order.
 */
#include <curses.h>
#include <gtest/gtest.h>
#include <vector>

#include "host/terminal_attrs.h"
#include "host/terminal_keys.h"

using host::keystroke_for_terminal_key;

TEST(TerminalKeys, MapToPcKeystrokes) {
    // An ascii of 0 marks a key without a character, which the scan code alone identifies. 'a' and
    // 'A' share 1Eh because the scan code names the key, not the shift; '*' is expected as the 8
    // key of the top row, 09h.
    struct Case {
        int code;
        uint8_t ascii, scan;
    } cases[] = {
        {'a', 'a', 0x1E},       {'A', 'A', 0x1E},      {'1', '1', 0x02},   {'*', '*', 0x09},
        {' ', ' ', 0x39},       {'\r', 0x0D, 0x1C},    {'\n', 0x0D, 0x1C}, {KEY_ENTER, 0x0D, 0x1C},
        {0x1B, 0x1B, 0x01},     {KEY_BACKSPACE, 8, 0x0E}, {0x7F, 8, 0x0E}, {'\t', 9, 0x0F},
        {KEY_UP, 0, 0x48},      {KEY_DOWN, 0, 0x50},   {KEY_LEFT, 0, 0x4B}, {KEY_RIGHT, 0, 0x4D},
        {KEY_HOME, 0, 0x47},    {KEY_END, 0, 0x4F},    {KEY_PPAGE, 0, 0x49}, {KEY_NPAGE, 0, 0x51},
        {KEY_IC, 0, 0x52},      {KEY_DC, 0, 0x53},     {KEY_F(1), 0, 0x3B}, {KEY_F(10), 0, 0x44},
        {0x03, 0x03, 0x2E},
    };
    for (const Case& c : cases) {
        auto k = keystroke_for_terminal_key(c.code);
        ASSERT_TRUE(k) << c.code;
        EXPECT_EQ(k->ascii, c.ascii) << c.code;
        EXPECT_EQ(k->scan, c.scan) << c.code;
        EXPECT_FALSE(k->ctrl_break) << c.code;
    }
}

TEST(TerminalKeys, CtrlBackslashIsCtrlBreakAndThePanelKeyIsNoPcKey) {
    auto brk = keystroke_for_terminal_key(host::break_key);
    ASSERT_TRUE(brk);
    EXPECT_TRUE(brk->ctrl_break);
    EXPECT_FALSE(keystroke_for_terminal_key(host::panel_key));
    // Curses reports a changed window size as a key code, and the program must not see that as
    // typing.
    EXPECT_FALSE(keystroke_for_terminal_key(KEY_RESIZE));
}

TEST(TerminalAttrs, ColourAttributesGiveForegroundBackgroundAndBlink) {
    // 8Fh splits into blink (80h), background 0 and foreground 15; 1Eh below gives background 1
    // and foreground 14.
    auto look = host::look_of(0x8F, false);
    EXPECT_EQ(look.fg, 15);
    EXPECT_EQ(look.bg, 0);
    EXPECT_TRUE(look.blink);
    look = host::look_of(0x1E, false);
    EXPECT_EQ(look.fg, 14);
    EXPECT_EQ(look.bg, 1);
    EXPECT_FALSE(look.blink);
}

TEST(TerminalAttrs, MonochromeShowsGreyBrightUnderlineAndInverse) {
    auto normal = host::look_of(0x07, true);
    EXPECT_EQ(normal.fg, 7);
    EXPECT_FALSE(normal.bold || normal.underline || normal.reverse);
    EXPECT_TRUE(host::look_of(0x0F, true).bold);
    EXPECT_TRUE(host::look_of(0x01, true).underline);
    EXPECT_TRUE(host::look_of(0x70, true).reverse);
    EXPECT_EQ(host::look_of(0x00, true).fg, 0);
}

TEST(TerminalAttrs, PcPaletteOrderBecomesCursesOrder) {
    // The PC has blue in bit 0 and red in bit 2, curses the other way round; the bright bit stays,
    // so 14 = 8 + 6 becomes 8 + 3 = 11.
    EXPECT_EQ(host::curses_colour(1), 4);   // blue
    EXPECT_EQ(host::curses_colour(4), 1);   // red
    EXPECT_EQ(host::curses_colour(6), 3);   // brown as yellow
    EXPECT_EQ(host::curses_colour(14), 11); // yellow as bright yellow
}

// An 8-colour terminal has pairs 0-63 only, pair 0 being the one made
// grey on black: every combination gets its own pair within them.
TEST(TerminalAttrs, EveryColourCombinationHasItsOwnPair) {
    for (bool sixteen : {false, true}) {
        const int fgs = sixteen ? 16 : 8;
        const int limit = sixteen ? host::pairs_for_sixteen_colours : host::pairs_for_eight_colours;
        std::vector<bool> used(size_t(limit), false);
        for (int fg = 0; fg < fgs; ++fg)
            for (int bg = 0; bg < 8; ++bg) {
                const int pair = host::colour_pair(fg, bg, sixteen);
                // Pair 0 is allowed only with eight colours, where the 8 x 8 combinations need all
                // of 0-63. These two checks must stop the test before the pair is used as an index
                // into `used`.
                ASSERT_GE(pair, sixteen ? 1 : 0) << fg << " " << bg;
                ASSERT_LT(pair, limit) << fg << " " << bg;
                EXPECT_FALSE(used[size_t(pair)]) << fg << " " << bg;
                used[size_t(pair)] = true;
            }
    }
    EXPECT_EQ(host::colour_pair(7, 0, false), 0);
    EXPECT_EQ(host::colour_pair(7, 7, false), 7);
}
