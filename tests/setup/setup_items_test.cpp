// The Spacebar fields, the fixed-disk fields and the extended memory field.
#include <gtest/gtest.h>

#include "tests/setup/setup_scenario.h"

using namespace setup_test;

TEST(SetupItems, SpacebarLists) {
    struct Case { int field; int presses; int row, col; const char* text; };
    const Case cases[] = {
        {3, 1, 4, 13, "2D "},  // "2HD" was shown: blanked, then "2D"
        {3, 2, 4, 13, "2HD"},
        {3, 3, 4, 13, "***"},
        {3, 4, 4, 13, "2D "},
        {4, 1, 4, 29, "2D "},
        {4, 3, 4, 29, "***"},
        {7, 1, 8, 16, "Color/Graphic Card 40 COL"},
        {7, 2, 8, 16, "Color/Graphic Card 80 COL"},
        {7, 3, 8, 16, "Monochrome Card    80 COL"},
        {7, 4, 8, 16, "Reserved / EGA Card      "},
        {7, 5, 8, 16, "Color/Graphic Card 40 COL"},
        {8, 1, 10, 28, "256"},
        {8, 2, 10, 28, "512"},
        {8, 3, 10, 28, "640"},
        {8, 4, 10, 28, "256"},
        {10, 1, 14, 23, "Installed     "},
        {10, 2, 14, 23, "Not Installed "},
        {10, 3, 14, 23, "Installed     "},
    };
    // The cases share one machine because none of them types the Esc and Y that record the form,
    // so each run starts again from the base image.
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        // The first Space shows the first entry of the list, not the one after the stored value:
        // field 4 starts with "2D" on screen and still shows "2D" after one press. One press more
        // than the list has entries wraps round to the first again.
        host::RunResult r = run_setup(m, path_to(c.field) + repeat_key("<Space>", c.presses) + "x");
        // The length comes from the expected text, so its trailing blanks are compared too. They
        // catch leftovers of a longer entry: "Installed" written over "Not Installed" without
        // padding would read "Installedlled".
        EXPECT_EQ(cells(r.final_screen, c.row, c.col, int(std::string(c.text).size())), c.text)
            << "field " << c.field << " after " << c.presses;
        EXPECT_EQ(r.final_screen.cursor_row, c.row);
    }
}

TEST(SetupItems, ReentryRestartsTheList) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // Right leads from field 8 back to field 8, so the field is entered a second time without
    // leaving its row. The second Space must therefore show 256 again; a list position kept across
    // the entry would give 512.
    host::RunResult r = run_setup(m, path_to(8) + "<Space><snap><Right><Space>");
    EXPECT_EQ(cells(r.snaps[0], 10, 28, 3), "256");
    EXPECT_EQ(cells(r.final_screen, 10, 28, 3), "256");
    // Field 8 lies in row 10, which is the row of item 6.
    EXPECT_EQ(blinking_item(r.final_screen), 6);
    // No Space: the field keeps what it showed, also after re-entry.
    host::RunResult still = run_setup(m, path_to(3) + "<Left>x");
    EXPECT_EQ(cells(still.final_screen, 4, 13, 3), "2HD");
}

TEST(SetupItems, BlankDisketteFieldStaysBlankUntilSpace) {
    CmosImage regs = base_cmos();
    // The low half of register 10h belongs to the field at column 29. Its base value 1 shows as
    // "2D", while 3 has no text in the form and leaves the field blank.
    regs[0x10] = 0x23;
    seal(regs);
    testsupport::TempMachine m(options_with(regs));
    // The x must leave the blank alone, and the Space after the snapshot then starts the list at
    // its first entry.
    host::RunResult r = run_setup(m, path_to(4) + "x<snap><Space>");
    EXPECT_EQ(cells(r.snaps[0], 4, 29, 3), "   ");
    EXPECT_EQ(cells(r.final_screen, 4, 29, 3), "2D ");
}

TEST(SetupItems, FixedDiskTyping) {
    // The last member is the cursor column expected after typing; the field itself covers columns
    // 18 to 20.
    struct Case { const char* keys; const char* cells; int col; };
    // The cursor stops on column 20, so a fourth digit replaces the third: "1234" leaves "124". An
    // asterisk fills all three cells and puts the cursor back on 18, even after a digit. Backspace
    // clears the cell before the cursor, but as the first key it blanks the stored type. The last
    // case types only keys the field ignores, so the stored type 2 stays.
    const Case cases[] = {
        {"4", "4  ", 19},
        {"47", "47 ", 20},
        {"123", "123", 20},
        {"1234", "124", 20},
        {"*", "***", 18},
        {"4*", "***", 18},
        {"<Bksp>", "   ", 18},
        {"4<Bksp>", "   ", 18},
        {"47<Bksp>", "4  ", 19},
        {"47<Bksp>5", "45 ", 20},
        {"a<Space>+", "2  ", 18},
    };
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        // No Enter follows, so this looks at the typing alone, before the type is checked.
        host::RunResult r = run_setup(m, path_to(5) + c.keys);
        EXPECT_EQ(cells(r.final_screen, 6, 18, 3), c.cells) << c.keys;
        EXPECT_EQ(r.final_screen.cursor_row, 6) << c.keys;
        EXPECT_EQ(r.final_screen.cursor_col, c.col) << c.keys;
    }
}

TEST(SetupItems, FixedDiskCheck) {
    struct Case { uint8_t rom; int field; const char* keys; bool valid; };
    // The same number can pass or fail by the ROM byte: 47 needs 32h or higher, while 31h ends the
    // range at 15. "123" passes even there because the check takes only two characters and sees
    // 12. Zero, "00" and a blanked field are refused, while "*" stands for no drive.
    const Case cases[] = {
        {0x32, 5, "47", true},  {0x31, 5, "47", false}, {0x32, 5, "0", false},  {0x32, 5, "5", true},
        {0x31, 5, "123", true}, {0x32, 5, "*", true},   {0x32, 5, "<Bksp>", false}, {0x31, 5, "15", true},
        {0x31, 5, "16", false}, {0x32, 5, "48", false}, {0x32, 6, "47", true},  {0x31, 6, "9", true},
        {0x32, 6, "00", false}, {0x32, 6, "<Bksp>", false},
    };
    for (const Case& c : cases) {
        // The ROM byte is an option of the machine, so each case needs a machine of its own.
        testsupport::TempMachine m(options_with(base_cmos(), c.rom));
        host::RunResult r = run_setup(m, path_to(c.field) + c.keys + "<Enter>");
        const host::Snapshot& s = r.final_screen;
        std::string what = std::string(c.keys) + " in field " + std::to_string(c.field);
        if (c.valid) {
            // An accepted type lets Enter move on, from 5 to 6 or from 6 to 7.
            EXPECT_EQ(field_at_cursor(s), c.field + 1) << what;
        } else {
            std::string max = c.rom >= 0x32 ? "47" : "15";
            EXPECT_EQ(row_text(s, 20), "  Invalid drive type:  Valid drive types are 1 - " + max + ", or '*' for none.")
                << what;
        }
    }
}

TEST(SetupItems, RefusedDiskTypeStaysAndEscOffersNoPrompt) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // Esc puts the typed type through the same check as Enter. The 0 is refused, x ends the error
    // message, and the field waits again with the 0 still in it, unlike the memory field, which
    // returns to its last accepted size.
    host::RunResult r = run_setup(m, path_to(5) + "0<Esc>x");
    const host::Snapshot& s = r.final_screen;
    EXPECT_EQ(field_at_cursor(s), 5);
    EXPECT_EQ(cells(s, 6, 18, 3), "0  ");
    EXPECT_EQ(row_text(s, 20), "  Change drive type by entering drive type number (1-47),");
}

TEST(SetupItems, ExtendedMemoryTypedSizes) {
    struct Case { const char* keys; bool accepted; const char* shown; };
    // A size must be a multiple of 64 and at most 15360. 100 fails the first rule; 15424 is 241
    // times 64 and fails only the second. Backspace drops the whole number, so "12<Bksp>64" enters
    // 64, and arrows in the middle of a number do not split it.
    const Case cases[] = {
        {"384", true, "384"},     {"100", false, "512"}, {"15360", true, "15360"}, {"15424", false, "512"},
        {"0", true, "0"},         {"64", true, "64"},    {"153600", false, "512"}, {"12<Bksp>64", true, "64"},
        {"1<Up><Down>28", true, "128"},
        // Sizes beyond 16 bits are refused, not taken modulo 65536.
        {"65600", false, "512"},  {"65536", false, "512"}, {"131136", false, "512"}, {"0000064", true, "64"},
    };
    CmosImage regs = base_cmos();
    regs[0x17] = 0x00;  // 512 KB stored
    regs[0x18] = 0x02;
    seal(regs);
    testsupport::TempMachine m(options_with(regs));
    for (const Case& c : cases) {
        host::RunResult r = run_setup(m, path_to(9) + c.keys + "<Enter><snap>x");
        // The list of snapshots holds one more than the number of snap keys typed. The check stops
        // the test before an index could go past the end.
        ASSERT_EQ(r.snaps.size(), 2u) << c.keys;
        const host::Snapshot& s = r.snaps[0];
        if (c.accepted) {
            EXPECT_EQ(field_at_cursor(s), 10) << c.keys;
            EXPECT_EQ(row_text(r.final_screen, 20), "  Correct installation status of 80287 coprocessor") << c.keys;
        } else {
            EXPECT_EQ(row_text(s, 20), "  Invalid memory size option:  Valid input is in 64K increments") << c.keys;
            EXPECT_EQ(row_text(s, 22), "                               Press any key.") << c.keys;
            // After the key: the instructions again and the last accepted size.
            EXPECT_EQ(row_text(r.final_screen, 20), "  Enter extended memory size or use '+' and '-' keys");
            EXPECT_EQ(row_text(r.final_screen, 22), "  to increase or decrease current extended memory size.");
            EXPECT_EQ(row_text(r.final_screen, 24),
                      "  Use arrow keys to go to the next item, or press Esc to record your new setup");
            EXPECT_EQ(blinking_item(r.final_screen), 7);
        }
        // An accepted size is read right after Enter, a refused one after x has ended the message
        // and the old size is back. Nine cells reach up to the "KB", so digits left over from a
        // longer number would show.
        std::string field = cells(c.accepted ? s : r.final_screen, 12, 28, 9);
        EXPECT_EQ(field, (std::string(c.shown) + "         ").substr(0, 9)) << c.keys;
    }
}

TEST(SetupItems, ExtendedMemoryWhileTyping) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // Arrows, "+" and letters do nothing while a size is typed; Backspace shows 0.
    host::RunResult r = run_setup(m, path_to(9) + "1<Up><snap><Down>+a<Bksp><snap>");
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(cells(r.snaps[0], 12, 28, 8), "1       ");
    EXPECT_EQ(cells(r.snaps[1], 12, 28, 8), "0       ");
    // Item 7 still blinks, so neither arrow left the field.
    EXPECT_EQ(blinking_item(r.final_screen), 7);
}

// The field shows the number as typed, up to its seven columns; a digit
// beyond them is not taken.
TEST(SetupItems, ExtendedMemoryShowsLargeNumbersAsTyped) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // After 65600 there is room for two more digits, so 1 and 2 are taken and 3 and 4 are dropped.
    // Backspace then clears the whole number to 0, not just its last digit.
    host::RunResult r = run_setup(m, path_to(9) + "65600<snap>123<snap>4<snap><Bksp><snap>");
    ASSERT_EQ(r.snaps.size(), 5u);
    EXPECT_EQ(cells(r.snaps[0], 12, 28, 11), "65600    KB");
    EXPECT_EQ(cells(r.snaps[1], 12, 28, 11), "6560012  KB");
    EXPECT_EQ(cells(r.snaps[2], 12, 28, 11), "6560012  KB");
    EXPECT_EQ(cells(r.snaps[3], 12, 28, 11), "0        KB");
}

TEST(SetupItems, ExtendedMemoryEscAcceptsAndAsks) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // 1024 is 16 times 64 and passes the check, so Esc takes the size and goes on to the question
    // without a separate Enter.
    host::RunResult r = run_setup(m, path_to(9) + "1024<Esc>");
    EXPECT_EQ(row_text(r.final_screen, 20), "  Is all the information correct (Y/N)?");
    EXPECT_EQ(cells(r.final_screen, 12, 28, 6), "1024  ");
}

TEST(SetupItems, ExtendedMemorySteps) {
    struct Case { uint16_t stored; const char* keys; const char* shown; };
    // A step adds or subtracts 64 and is held between 0 and 15360: 15300 would reach 15364 and
    // becomes 15360, and 32 goes down to 0. A stored size above the limit comes down by plain
    // steps, 40000 to 39936, but "+" takes it straight to 15360.
    const Case cases[] = {
        {512, "+", "576"},     {512, "-", "448"},       {15360, "+", "15360"}, {0, "-", "0"},
        {15300, "+", "15360"}, {512, "++-", "576"},     {32, "-", "0"},        {65535, "+", "15360"},
        {40000, "-", "39936"}, {384, "256+", "320"},
    };
    for (const Case& c : cases) {
        CmosImage regs = base_cmos();
        // The size is stored low byte first: 15300 is 3BC4h, so 17h gets C4h and 18h gets 3Bh.
        regs[0x17] = uint8_t(c.stored);
        regs[0x18] = uint8_t(c.stored >> 8);
        seal(regs);
        testsupport::TempMachine m(options_with(regs));
        std::string keys = path_to(9) + c.keys;
        // "+" does nothing while a number is being typed, so "256+" cannot be sent as it stands. A
        // digit in the keys only selects the fixed sequence below, where 256 is accepted first and
        // then stepped to 320; another typed size would need its own sequence.
        if (std::string(c.keys).find_first_of("0123456789") != std::string::npos) {
            // A typed size first: Enter accepts it, Up comes back.
            keys = path_to(9) + "256<Enter><Up>+";
        }
        host::RunResult r = run_setup(m, keys);
        EXPECT_EQ(cells(r.final_screen, 12, 28, 7), (std::string(c.shown) + "       ").substr(0, 7))
            << c.stored << " " << c.keys;
    }
}
