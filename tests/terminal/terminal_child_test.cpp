// Small programs of the tests' own in a real terminal: the cells as the
// terminal shows them, and ways out that the real programs never take (a
// program that returns, the machine failing with an error, a crash
// signal). The test binary plays the program: started with
// PCMAINT_TERMINAL_CHILD set, it runs that program in the terminal instead
// of the tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/run.h"
#include "platform/bios.h"
#include "terminal_fixture.h"
#include "tmux_session.h"

namespace {

// Writes a line on standard error while the terminal holds it.
void note(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
}

int returning_main(std::string_view) {
    note("returning with 3");
    return 3;
}

int failing_main(std::string_view) {
    note("written before the fault");
    throw std::runtime_error("the disk went away");
}

int crashing_main(std::string_view) {
    note("written before the crash");
    std::abort();
}

// One cell written through the BIOS: cursor to (row, col), then the
// character with its attribute.
void put_cell(uint8_t row, uint8_t col, uint8_t ch, uint8_t attr) {
    platform::Regs r;
    r.ah = 0x02;
    r.dh = row;
    r.dl = col;
    platform::int10(r);
    r = platform::Regs{};
    r.ah = 0x09;
    r.al = ch;
    r.bl = attr;
    r.set_cx(1);
    platform::int10(r);
}

void wait_for_key() {
    platform::Regs r;
    platform::int16(r);
}

// A few cells beyond ASCII, in colour and blinking, and the cursor
// elsewhere; then a key ends it.
int cells_main(std::string_view) {
    const uint8_t chars[] = {0x01, 0xC4, 0xDB, 0xB0, 'A'};
    const uint8_t attrs[] = {0x07, 0x07, 0x1E, 0x07, 0x8F};
    for (int i = 0; i < 5; ++i) put_cell(3, uint8_t(10 + i), chars[i], attrs[i]);
    platform::Regs r;
    r.ah = 0x02;
    r.dh = 5;
    r.dl = 20;
    platform::int10(r);
    wait_for_key();
    return 0;
}

// Mode 7: underline (01h), bright (0Fh) and inverse (70h) cells.
int mono_main(std::string_view) {
    platform::Regs r;
    r.al = 0x07;  // ah 00h: set the mode
    platform::int10(r);
    const uint8_t chars[] = {'U', 'B', 'I'};
    const uint8_t attrs[] = {0x01, 0x0F, 0x70};
    for (int i = 0; i < 3; ++i) put_cell(2, uint8_t(i * 2), chars[i], attrs[i]);
    wait_for_key();
    return 0;
}

// Five cells, then after a key: one changes its character, one its
// attribute only, one both, one is written again as it was; after a
// second key the screen shows them until a third.
int changes_main(std::string_view) {
    for (int i = 0; i < 5; ++i) put_cell(3, uint8_t(10 + i), uint8_t('A' + i), 0x07);
    wait_for_key();
    put_cell(3, 10, 'X', 0x07);
    put_cell(3, 11, 'B', 0x1E);
    put_cell(3, 12, 'C', 0x07);
    put_cell(3, 14, 'Z', 0x8F);
    wait_for_key();
    wait_for_key();
    return 0;
}

const int child_status = [] {
    const char* which = std::getenv("PCMAINT_TERMINAL_CHILD");
    if (!which) return 0;
    std::string_view w = which;
    host::ProgramMain main = w == "return" ? returning_main
                             : w == "fail" ? failing_main
                             : w == "cells" ? cells_main
                             : w == "mono"  ? mono_main
                             : w == "changes" ? changes_main
                                            : crashing_main;
    host::ProgramInfo info{"child", main, false};
    char name[] = "child";
    char* argv[] = {name, nullptr};
    std::exit(host::run_program(info, 1, argv));
}();

class TerminalWayOut : public termtest::MachineInTerminal {
protected:
    std::string child(const std::string& which, const std::string& env = "") const {
        return env + " PCMAINT_TERMINAL_CHILD=" + which + " PCMAINT_MACHINE=" + dir_.string() + " " +
               std::filesystem::read_symlink("/proc/self/exe").string();
    }
};

TEST_F(TerminalWayOut, AProgramThatReturnsEndsWithItsCode) {
    termtest::TmuxSession s(child("return"));
    expect_ended(s, 3);
    EXPECT_NE(s.capture().find("child: returning with 3"), std::string::npos) << s.capture();
}

TEST_F(TerminalWayOut, AMachineErrorRestoresTheTerminalAndShowsWhatWasHeld) {
    termtest::TmuxSession s(child("fail"));
    expect_ended(s, 70);
    std::string text = s.capture();
    EXPECT_NE(text.find("written before the fault"), std::string::npos) << text;
    EXPECT_NE(text.find("child: the machine failed: the disk went away"), std::string::npos) << text;
}

TEST_F(TerminalWayOut, ACrashSignalRestoresTheTerminalAndShowsWhatWasHeld) {
    termtest::TmuxSession s(child("crash"));
    expect_ended(s, 128 + SIGABRT);
    EXPECT_NE(s.capture().find("written before the crash"), std::string::npos) << s.capture();
}

// Code page 437 glyphs where the locale has UTF-8, a stand-in where it
// has not; the colours, the blink and the cursor as the cells give them.
TEST_F(TerminalWayOut, CellsShowTheirGlyphsColoursBlinkAndTheCursor) {
    struct Case {
        const char* env;
        const char* row;
        const char* colour;  // 1Eh: bright yellow on blue, as tmux keeps it
    } cases[] = {
        {"TERM=xterm-256color", "          \u263a\u2500\u2588\u2591A", "\x1b[93m\x1b[44m"},
        {"TERM=xterm", "          \u263a\u2500\u2588\u2591A", "\x1b[1m\x1b[33m\x1b[44m"},
        {"TERM=xterm-256color LANG=C LC_ALL=C", "          ????A", "\x1b[93m\x1b[44m"},
    };
    for (const Case& c : cases) {
        termtest::TmuxSession s(child("cells", c.env));
        ASSERT_TRUE(s.wait_for("A")) << c.env << "\n" << s.capture();
        EXPECT_EQ(termtest::screen_row(s.capture(), 3), c.row) << c.env;
        EXPECT_EQ(s.cursor(), "5,20") << c.env;
        std::string coloured = termtest::screen_row(s.capture_with_attributes(), 3);
        EXPECT_NE(coloured.find(c.colour), std::string::npos) << c.env << " " << coloured;
        EXPECT_TRUE(termtest::has_code(termtest::codes_before(coloured, 'A'), 5)) << c.env << " " << coloured;  // 8Fh blinks
        s.send("Enter");
        expect_ended(s, 0);
    }
}

// A mono card's looks: underline, bright and inverse, in grey.
TEST_F(TerminalWayOut, MonochromeCellsShowUnderlineBrightAndInverse) {
    termtest::TmuxSession s(child("mono"));
    ASSERT_TRUE(s.wait_for("U B I")) << s.capture();
    std::string row = termtest::screen_row(s.capture_with_attributes(), 2);
    EXPECT_TRUE(termtest::has_code(termtest::codes_before(row, 'U'), 4)) << row;  // underline
    EXPECT_TRUE(termtest::has_code(termtest::codes_before(row, 'B'), 1)) << row;  // bright
    EXPECT_TRUE(termtest::has_code(termtest::codes_before(row, 'I'), 7)) << row;  // inverse
    s.send("Enter");
    expect_ended(s, 0);
}

// The terminal writes only the cells that changed since its last draw: a
// changed character, a changed attribute under the same character, both,
// and none of the cells written again as they were is missed or spoilt.
TEST_F(TerminalWayOut, ChangedCellsAndOnlyAttributesAreShownAfterARedraw) {
    termtest::TmuxSession s(child("changes"));
    ASSERT_TRUE(s.wait_for("ABCDE")) << s.capture();
    s.send("Enter");
    ASSERT_TRUE(s.wait_for("XBCDZ")) << s.capture();
    std::string text = s.capture();
    EXPECT_EQ(termtest::screen_row(text, 3), "          XBCDZ");
    EXPECT_EQ(termtest::screen_row(text, 2), "");
    EXPECT_EQ(termtest::screen_row(text, 4), "");
    std::string coloured = termtest::screen_row(s.capture_with_attributes(), 3);
    EXPECT_NE(coloured.find("\x1b[93m\x1b[44mB"), std::string::npos) << coloured;  // 1Eh, character unchanged
    EXPECT_TRUE(termtest::has_code(termtest::codes_before(coloured, 'Z'), 5)) << coloured;  // 8Fh blinks
    EXPECT_FALSE(termtest::has_code(termtest::codes_before(coloured, 'C'), 5)) << coloured;
    EXPECT_FALSE(termtest::has_code(termtest::codes_before(coloured, 'X'), 5)) << coloured;
    s.send("Enter");
    s.send("Enter");
    expect_ended(s, 0);
}

}  // namespace
