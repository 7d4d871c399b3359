// The screen primitives on a machine's video buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "conlib/screen.h"
#include "machine/machine.h"
#include "machine/video.h"
#include "platform/bios.h"
#include "tests/support/temp_machine.h"

namespace {

// Tests act through conlib and check through the machine's video object, so a fault in a conlib
// reading function cannot hide one in a writing function.
class Screen : public testing::Test {
protected:
    explicit Screen(testsupport::MachineOptions o = {}) : tm_(o), m_(tm_.config()), scope_(m_) {}
    const machine::Cell& cell(int row, int col) { return m_.video().cell(row, col); }
    std::pair<int, int> cursor() { return {m_.video().cursor_row(), m_.video().cursor_col()}; }
    // Trailing blanks are cut, so an untouched row reads as "". Spaces written at the end of a row
    // cannot be told from untouched cells this way.
    std::string row_text(int row) {
        std::string t;
        for (int c = 0; c < 80; ++c) t += char(cell(row, c).ch);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    // Every cell gets a letter and attribute 1Eh, so no cell passes all_blank by chance. The
    // letter follows from the place: row 3, column 4 holds 'a' + 7.
    void fill_junk() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) m_.video().cell(r, c) = {uint8_t('a' + (r + c) % 26), 0x1E};
    }
    bool all_blank() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (cell(r, c).ch != ' ' || cell(r, c).attr != 0x07) return false;
        return true;
    }

    testsupport::TempMachine tm_;
    machine::Machine m_;
    machine::MachineScope scope_;
};

struct PlacedChar {
    int row, col;
    char ch;
};

struct AttrCase {
    const char* name;
    int row, col;
    std::string text;
    std::vector<PlacedChar> cells;
    int end_row, end_col;
};

class PrintStringAttr : public Screen, public testing::WithParamInterface<AttrCase> {};

TEST_P(PrintStringAttr, PlacesCellsAndCursor) {
    const AttrCase& c = GetParam();
    conlib::set_cursor(uint8_t(c.row), uint8_t(c.col));
    const char* after = conlib::print_string_attr(c.text.c_str(), 0x70);
    // The result lies one past the NUL, hence size + 1; a caller can go straight on to a text
    // stored behind this one.
    EXPECT_EQ(after, c.text.c_str() + c.text.size() + 1);
    for (const PlacedChar& p : c.cells) {
        EXPECT_EQ(cell(p.row, p.col).ch, uint8_t(p.ch)) << p.row << "," << p.col;
        EXPECT_EQ(cell(p.row, p.col).attr, 0x70) << p.row << "," << p.col;
    }
    // Counting over the whole screen catches stray writes that the listed cells would miss. It
    // relies on a blank screen at the start and on texts without spaces, so a new case must not
    // contain one.
    int written = 0;
    for (int r = 0; r < 25; ++r)
        for (int col = 0; col < 80; ++col) written += cell(r, col).ch != ' ';
    EXPECT_EQ(written, int(c.cells.size()));
    EXPECT_EQ(cursor(), std::make_pair(c.end_row, c.end_col));
}

// In CrLf, X and Y land in columns 10 and 11, CR goes back to column 0, LF steps to row 4, and Z
// leaves the cursor at 4,1. LF alone changes just the row. On row 24 either kind of line step
// leaves the cursor on row 25, below the visible rows, and the text written there stays in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintStringAttr,
    testing::Values(AttrCase{"CrLf", 3, 10, "XY\r\nZ", {{3, 10, 'X'}, {3, 11, 'Y'}, {4, 0, 'Z'}}, 4, 1},
                    AttrCase{"LoneLfKeepsColumn", 3, 10, "A\nB", {{3, 10, 'A'}, {4, 11, 'B'}}, 4, 12},
                    AttrCase{"WrapAtColumn79", 5, 79, "Q", {{5, 79, 'Q'}}, 6, 0},
                    AttrCase{"WrapThenWrite", 5, 78, "abc", {{5, 78, 'a'}, {5, 79, 'b'}, {6, 0, 'c'}}, 6, 1},
                    AttrCase{"Empty", 7, 7, "", {}, 7, 7},
                    AttrCase{"ControlCharsAsGlyphs", 0, 0, "\t\a\b", {{0, 0, '\t'}, {0, 1, '\a'}, {0, 2, '\b'}}, 0, 3},
                    AttrCase{"LfOnLastRowDoesNotScroll", 24, 5, "E\n", {{24, 5, 'E'}}, 25, 6},
                    AttrCase{"WrapOnLastRowDoesNotScroll", 24, 79, "W", {{24, 79, 'W'}}, 25, 0}),
    [](const testing::TestParamInfo<AttrCase>& i) { return std::string(i.param.name); });

TEST_F(Screen, PrintStringGivesThePlacePastTheNul) {
    // The inner NUL ends the first text after two characters, so the result is offset 3, where
    // "cd" begins.
    static const char texts[] = "ab\0cd";
    const char* next = conlib::print_string(texts);
    EXPECT_EQ(next, texts + 3);
    EXPECT_STREQ(next, "cd");
}

TEST_F(Screen, EmptyTextGivesOnePastItsStart) {
    static const char empty[] = "";
    EXPECT_EQ(conlib::print_string(empty), empty + 1);
    EXPECT_EQ(conlib::print_string_attr(empty, 0x07), empty + 1);
    EXPECT_TRUE(row_text(0).empty());
}

TEST_F(Screen, PrintStringGoesThroughDosAndKeepsAttributes) {
    // An attribute unlike the default shows that this path writes characters without touching
    // colours. Tabs are expanded here, unlike in print_string_attr: "there" ends at column 5, the
    // tab moves to column 8, and "tab" ends at 11.
    m_.video().cell(0, 0).attr = 0x4F;
    conlib::print_string("Hi\r\nthere\ttab");
    EXPECT_EQ(row_text(0), "Hi");
    EXPECT_EQ(cell(0, 0).attr, 0x4F);
    EXPECT_EQ(row_text(1), "there   tab");
    EXPECT_EQ(cursor(), std::make_pair(1, 11));
}

TEST_F(Screen, PrintDecimal) {
    const struct {
        uint16_t n;
        // The values cover zero, which still needs one digit, the largest 16-bit number, and zeros
        // inside or at the end of a number that must not be dropped with the leading ones.
        const char* text;
    } cases[] = {{0, "0"}, {65535, "65535"}, {100, "100"}, {7, "7"}, {10, "10"}, {4096, "4096"}};
    uint8_t row = 0;
    for (const auto& c : cases) {
        conlib::set_cursor(row, 0);
        conlib::print_decimal(c.n);
        EXPECT_EQ(row_text(row), c.text);
        EXPECT_EQ(cursor(), std::make_pair(int(row), int(std::strlen(c.text))));
        ++row;
    }
}

TEST_F(Screen, ClearScreenBlanksEveryCellAndHomesTheCursor) {
    fill_junk();
    conlib::set_cursor(12, 40);
    conlib::clear_screen();
    EXPECT_TRUE(all_blank());
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(Screen, ClearScreenUsesTheWindowPastTheScreen) {
    std::ostringstream trace;
    m_.trace().set_output(&trace);
    conlib::clear_screen();
    // The window's lower corner is 25,80, one past the last row and column in each direction. The
    // exact text also fixes the order, blanking before homing the cursor, and allows no further
    // video call.
    EXPECT_EQ(trace.str(),
              "{\"dev\":\"video\",\"ah\":6,\"al\":0,\"bh\":7,\"ch\":0,\"cl\":0,\"dh\":25,\"dl\":80}\n"
              "{\"dev\":\"video\",\"ah\":2,\"bh\":0,\"dh\":0,\"dl\":0}\n");
    m_.trace().set_output(nullptr);
}

TEST_F(Screen, SetTextModeReplacesAColourModeWithMode2) {
    EXPECT_EQ(m_.video().mode(), 3);
    fill_junk();
    conlib::set_text_mode();
    EXPECT_EQ(m_.video().mode(), 2);
    EXPECT_TRUE(all_blank());
    // Mode 2 itself is set again, and the screen is blanked again.
    fill_junk();
    conlib::set_text_mode();
    EXPECT_EQ(m_.video().mode(), 2);
    EXPECT_TRUE(all_blank());
}

class MonoScreen : public Screen {
protected:
    // Static because it runs to make the base class's argument, before any part of the fixture has
    // been built.
    static testsupport::MachineOptions mono() {
        testsupport::MachineOptions o;
        o.video = machine::VideoKind::mono;
        return o;
    }
    MonoScreen() : Screen(mono()) {}
};

TEST_F(MonoScreen, SetTextModeLeavesMode7Alone) {
    EXPECT_EQ(m_.video().mode(), 7);
    fill_junk();
    conlib::set_cursor(3, 4);
    conlib::set_text_mode();
    EXPECT_EQ(m_.video().mode(), 7);
    // The junk letter, its attribute and the cursor all survive, so neither a mode set nor a
    // blanking took place.
    EXPECT_EQ(cell(3, 4).ch, 'a' + 7);
    EXPECT_EQ(cell(3, 4).attr, 0x1E);
    EXPECT_EQ(cursor(), std::make_pair(3, 4));
}

TEST_F(Screen, ScrollWindowMovesLinesUpAndFillsWithTheAttribute) {
    conlib::set_cursor(2, 0);
    conlib::print_string_attr("two", 0x07);
    conlib::set_cursor(3, 0);
    conlib::print_string_attr("three", 0x07);
    // The cursor is parked outside the window so that a scroll that moved it would show.
    conlib::set_cursor(9, 9);
    conlib::scroll_window(1, 0, 3, 79, 1, 0x1F);
    EXPECT_EQ(row_text(1), "two");
    EXPECT_EQ(row_text(2), "three");
    EXPECT_EQ(row_text(3), "");
    EXPECT_EQ(cell(3, 0).attr, 0x1F);
    // Row 4 lies just below the window and must keep its own attribute.
    EXPECT_EQ(cell(4, 0).attr, 0x07);
    EXPECT_EQ(cursor(), std::make_pair(9, 9));
    conlib::scroll_window(1, 0, 2, 79, 0, 0x70);  // 0 lines blanks the window
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(cell(2, 79).attr, 0x70);
}

TEST_F(Screen, PutCharKeepsTheAttributeAndTheCursor) {
    conlib::set_cursor(4, 4);
    conlib::put_char_attr('\r', 0x4E);  // a control character is a glyph here
    EXPECT_EQ(cell(4, 4).ch, '\r');
    EXPECT_EQ(cell(4, 4).attr, 0x4E);
    EXPECT_EQ(cursor(), std::make_pair(4, 4));
    conlib::put_char('K');
    EXPECT_EQ(cell(4, 4).ch, 'K');
    EXPECT_EQ(cell(4, 4).attr, 0x4E);
    // The neighbour stays blank, so exactly one copy of the character was written.
    EXPECT_EQ(cell(4, 5).ch, ' ');
    EXPECT_EQ(cursor(), std::make_pair(4, 4));
    const conlib::ScreenChar sc = conlib::read_screen_char();
    EXPECT_EQ(sc.ch, 'K');
    EXPECT_EQ(sc.attr, 0x4E);
}

TEST_F(Screen, EraseCharAtBlanksAndLeavesTheCursorThere) {
    conlib::set_cursor(6, 30);
    conlib::put_char_attr('x', 0x70);
    // Moved away first, so that the final position can come only from erase_char_at itself.
    conlib::set_cursor(0, 0);
    conlib::erase_char_at(6, 30);
    EXPECT_EQ(cell(6, 30).ch, ' ');
    EXPECT_EQ(cell(6, 30).attr, 0x70);
    EXPECT_EQ(cursor(), std::make_pair(6, 30));
}

TEST_F(Screen, CursorReadsBackWithItsShape) {
    conlib::set_cursor(24, 79);
    const conlib::CursorInfo at = conlib::get_cursor();
    EXPECT_EQ(at.row, 24);
    EXPECT_EQ(at.col, 79);
    EXPECT_EQ(at.start_line, 6);
    EXPECT_EQ(at.end_line, 7);
    // From the last cell the column wraps to 0 and the row goes on to 25 without a scroll, as in
    // print_string_attr.
    conlib::advance_cursor();
    EXPECT_EQ(cursor(), std::make_pair(25, 0));
}

}  // namespace
