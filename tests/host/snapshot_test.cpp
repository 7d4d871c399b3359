// Snapshot lines: exact JSON shape, code page 437 glyphs, plain screen text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/headless.h"
#include "host/snapshot.h"
#include "machine/machine.h"
#include "machine/video.h"
#include "tests/support/temp_machine.h"

namespace {

// Draws known cells on the screen of a real machine::Machine and checks what host::take_snapshot
// makes of them. The tests write to video memory, take a snapshot and compare its JSON line, its
// glyph rows or the plain text that screen_text and shown_rows_text build from it. They call
// fill_blank first, so the cells they do not set have a known content.
class SnapshotTest : public testing::Test {
protected:
    testsupport::TempMachine pc;
    // Must stay below pc: members are built in order of declaration and destroyed in reverse, so
    // the machine is built from an existing configuration and is gone before its folder.
    machine::Machine m{pc.config()};

    void fill_blank() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) m.video().cell(r, c) = {' ', 0x07};
    }
};

TEST_F(SnapshotTest, JsonLineHasTheExactShape) {
    fill_blank();
    m.video().cell(0, 0) = {'A', 0x1F};
    m.video().cell(0, 1) = {'"', 0x70};
    m.video().cell(0, 2) = {'\\', 0x07};
    m.video().cell(24, 79) = {'z', 0x8F};
    m.video().set_cursor(3, 7);
    const host::Snapshot s = host::take_snapshot(m, "snap");

    std::string blank_row(80, ' ');
    std::string blank_attrs;
    for (int i = 0; i < 80; ++i) blank_attrs += "07";
    std::string expected = "{\"when\":\"snap\",\"rows\":[";
    // Three cells and 77 blanks make 80 columns. The quote and the backslash take two characters
    // each in JSON but still count as one cell.
    expected += "\"A\\\"\\\\" + std::string(77, ' ') + "\"";
    for (int r = 1; r < 24; ++r) expected += ",\"" + blank_row + "\"";
    expected += ",\"" + std::string(79, ' ') + "z\"";
    expected += "],\"attrs\":[";
    // An attribute takes two hex digits, so the three cells set above replace the first 6
    // characters of the row.
    expected += "\"1F7007" + blank_attrs.substr(6) + "\"";
    for (int r = 1; r < 24; ++r) expected += ",\"" + blank_attrs + "\"";
    expected += ",\"" + blank_attrs.substr(2) + "8F\"";
    expected += "],\"cursor\":[3,7],\"mode\":" + std::to_string(m.video().mode()) + "}";
    EXPECT_EQ(s.to_json(), expected);
    EXPECT_EQ(s.when, "snap");
    EXPECT_EQ(s.cursor_row, 3);
    EXPECT_EQ(s.cursor_col, 7);
}

TEST_F(SnapshotTest, CharactersOutsidePrintableAsciiShowTheirGlyph) {
    fill_blank();
    // 00h shows as an ordinary space, while FFh becomes the no-break space U+00A0.
    const uint8_t bytes[] = {0xC9, 0xCD, 0xBB, 0x00, 0x01, 0x7F, 0xFF, 0xDB, 0xB0, 0x10, 0x1E, 0xE0, 0x81};
    for (int i = 0; i < int(sizeof bytes); ++i) m.video().cell(2, i) = {bytes[i], 0x07};
    const host::Snapshot s = host::take_snapshot(m, "end");
    const std::string glyphs = "╔═╗ ☺⌂\u00A0█░►▲αü";
    // Rows are UTF-8, so positions are counted in bytes: the 13 glyphs take more than 13, and the
    // remaining 67 blanks begin at glyphs.size().
    EXPECT_EQ(s.rows[2].substr(0, glyphs.size()), glyphs);
    EXPECT_EQ(s.rows[2].substr(glyphs.size()), std::string(80 - sizeof bytes, ' '));
    // raw rows keep the cell bytes for tests
    ASSERT_EQ(s.raw_rows[2].size(), 80u);
    // The cast is needed where char is signed, or C9h would compare as a negative number.
    for (int i = 0; i < int(sizeof bytes); ++i) EXPECT_EQ(uint8_t(s.raw_rows[2][i]), bytes[i]);
    EXPECT_NE(s.to_json().find("\"" + s.rows[2] + "\""), std::string::npos);
}

TEST_F(SnapshotTest, ScreenTextIs25LinesWithoutTrailingBlanks) {
    fill_blank();
    m.video().cell(0, 0) = {'M', 0x07};
    m.video().cell(0, 5) = {'x', 0x07};
    m.video().cell(12, 79) = {0xC4, 0x07};
    m.video().cell(24, 1) = {'.', 0x07};
    std::string expected = "M    x\n";
    for (int r = 1; r < 12; ++r) expected += "\n";
    // Only trailing blanks are cut; the 79 before the line glyph in the last column stay.
    expected += std::string(79, ' ') + "─\n";
    for (int r = 13; r < 24; ++r) expected += "\n";
    expected += " .\n";
    EXPECT_EQ(host::screen_text(host::take_snapshot(m, "end")), expected);
}

}  // namespace

namespace {

// What a terminal run leaves behind: the rows from the first that holds
// anything to the last, blank rows between them kept.
TEST_F(SnapshotTest, ShownRowsAreFromTheFirstRowWithTextToTheLast) {
    fill_blank();
    EXPECT_EQ(host::shown_rows_text(host::take_snapshot(m, "end")), "");
    m.video().cell(3, 2) = {'A', 0x07};
    EXPECT_EQ(host::shown_rows_text(host::take_snapshot(m, "end")), "  A\n");
    m.video().cell(6, 0) = {'B', 0x07};
    m.video().cell(6, 79) = {0xC4, 0x07};
    EXPECT_EQ(host::shown_rows_text(host::take_snapshot(m, "end")), "  A\n\n\nB" + std::string(78, ' ') + "─\n");
    // Row 0 therefore still counts as blank, and the text keeps starting at row 3.
    m.video().cell(0, 0) = {'\0', 0x07};  // 00h shows as a blank
    m.video().cell(24, 0) = {'z', 0x07};
    const std::string all = host::shown_rows_text(host::take_snapshot(m, "end"));
    EXPECT_EQ(all.substr(0, 4), "  A\n");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 22);  // rows 3-24
    EXPECT_EQ(all.substr(all.size() - 3), "\nz\n");
    // Without UTF-8 the glyphs beyond ASCII are '?'.
    EXPECT_EQ(host::shown_rows_text(host::in_ascii(host::take_snapshot(m, "end"))).substr(0, 87),
              "  A\n\n\nB" + std::string(78, ' ') + "?\n");
}

}  // namespace
