// The setup variant of the library: its drive question, its completion
// line and its scroll_window without attribute.
#include <gtest/gtest.h>

#include "conlib/keyboard.h"
#include "conlib/printout.h"
#include "conlib/screen.h"
#include "tests/conlib/program_body.h"

namespace {

using conlibtest::row_text;
using conlibtest::run;

TEST(SetupVariant, AsksWhichDriveToCheck) {
    testsupport::TempMachine tm;
    uint8_t drive = 0;
    // The refused x brings the question back on the same row, which is why row 0 ends with D
    // alone. D gives 81h, the second fixed disk.
    const host::RunResult r = run(tm, [&] { drive = conlib::ask_drive(); }, "x<Enter>D<Enter>");
    EXPECT_EQ(drive, 0x81);
    EXPECT_EQ(row_text(r.final_screen, 0), "Which drive do you want to check (C/D)? D");
}

TEST(SetupVariant, CompletionAsksForReturn) {
    testsupport::TempMachine tm;
    // The first Enter confirms the y and the last one answers the completion line. The snapshot
    // has to sit between them to catch that line while it waits.
    const host::RunResult r = run(tm, [] { conlib::offer_printout(); }, "y<Enter><snap><Enter>");
    EXPECT_EQ(tm.printer_output().size(), 822u);
    EXPECT_EQ(row_text(r.snaps[0], 17), "Printout is complete.  Press Return.");
}

TEST(SetupVariant, ScrollWindowFillsWithNormalAttribute) {
    testsupport::TempMachine tm;
    const host::RunResult r = run(
        tm,
        [] {
            for (uint8_t row = 18; row < 25; ++row) {
                conlib::set_cursor(row, 0);
                conlib::print_string_attr("filled", 0x70);
            }
            // Zero lines blanks the window. The cells hold 70h beforehand, so 07h afterwards must
            // come from the call; row 19, just above the window, shows that the upper edge is
            // respected.
            conlib::scroll_window(20, 0, 24, 79, 0);
        },
        "");
    EXPECT_EQ(row_text(r.final_screen, 19), "filled");
    for (int row = 20; row < 25; ++row) {
        EXPECT_EQ(row_text(r.final_screen, row), "");
        EXPECT_EQ(conlibtest::attr_at(r.final_screen, row, 0), 0x07);
    }
}

TEST(SetupVariant, ClearScreenStillBlanksEverything) {
    testsupport::TempMachine tm;
    const host::RunResult r = run(
        tm,
        [] {
            // The attribute 70h is put down first so that the check for 07h proves a reset and not
            // merely an untouched cell.
            conlib::print_string_attr("text", 0x70);
            conlib::clear_screen();
        },
        "");
    EXPECT_EQ(row_text(r.final_screen, 0), "");
    EXPECT_EQ(conlibtest::attr_at(r.final_screen, 0, 0), 0x07);
    EXPECT_EQ(r.final_screen.cursor_row, 0);
    EXPECT_EQ(r.final_screen.cursor_col, 0);
}

}  // namespace
