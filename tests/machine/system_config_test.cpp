/*
 * Checks that printer state texts parse to a mode and a count, and that printer_state_name gives
 * back the same text, so the parser and the namer have to change together.
 */
#include <gtest/gtest.h>

#include "machine/config.h"

using machine::PrinterMode;

TEST(PrinterStateText, ParsesAndNamesEveryState) {
    struct Case { const char* text; PrinterMode mode; uint32_t n; };
    for (Case c : {Case{"ready", PrinterMode::ready, 0}, Case{"offline", PrinterMode::offline, 0},
                   Case{"paper-out", PrinterMode::paper_out, 0}, Case{"fails-after:0", PrinterMode::fails_after, 0},
                   Case{"fails-after:120", PrinterMode::fails_after, 120},
                   Case{"fails-after:4294967295", PrinterMode::fails_after, 4294967295u}}) {
        auto s = machine::parse_printer_state(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->mode, c.mode);
        EXPECT_EQ(s->fails_after, c.n);
        EXPECT_EQ(machine::printer_state_name(*s), c.text);
    }
    // The count is bare decimal digits that fit 32 bits: 4294967295 is taken above and one more is
    // refused, as are signs, spaces and trailing letters.
    for (const char* bad : {"", "Ready", "fails-after:", "fails-after:-1", "fails-after:+3", "fails-after:1x",
                            "fails-after:4294967296", "paper_out", "fails-after: 3"})
        EXPECT_FALSE(machine::parse_printer_state(bad)) << bad;
}
