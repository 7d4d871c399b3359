#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/dos_console.h"
#include "machine/keyboard.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using coretest::ends_program;
using machine::EndReason;
using machine::Video;
using platform::Regs;

namespace {

// Makes one call of function 02h for each character, with fresh registers, so the break check runs
// before every character and not once per string.
void out(std::string_view text) {
    for (unsigned char c : text) {
        Regs r;
        r.ah = 0x02;
        r.dl = c;
        platform::int21(r);
    }
}

// Waits for a key without echo. A result of 0 means an extended key, whose scan code the next call
// returns.
uint8_t read08() {
    Regs r;
    r.ah = 0x08;
    platform::int21(r);
    return r.al;
}

// Gives FFh when a key or an owed scan code waits and 00h when none does. It looks for a break
// too, so it can end the program.
uint8_t status0B() {
    Regs r;
    r.ah = 0x0B;
    platform::int21(r);
    return r.al;
}

// The buffer of function 0Ah: byte 0 is the capacity going in, byte 1 the count coming out, and
// the text starts at byte 2. The capacity includes the closing CR, so 33 bytes serve capacities up
// to 31.
struct Line {
    std::array<uint8_t, 33> buf{};
    explicit Line(uint8_t capacity) { buf[0] = capacity; }
    void read() {
        Regs r;
        r.ah = 0x0A;
        platform::int21(r, buf.data());
    }
    // The count leaves out the CR, so the CR is not part of the text.
    std::string text() const { return std::string(buf.begin() + 2, buf.begin() + 2 + buf[1]); }
};

void at(CoreMachine& m, int row, int col) { m.video().set_cursor(row, col); }
std::pair<int, int> cursor(CoreMachine& m) { return {m.video().cursor_row(), m.video().cursor_col()}; }

}  // namespace

TEST(DosOutput, WritesAtTheCursorKeepingTheAttribute) {
    CoreMachine m;
    // Only column 10 gets attribute 70h. Column 11 still showing 07h afterwards proves that the
    // attribute is taken from each cell and not carried along from the first.
    m.video().cell(4, 10).attr = 0x70;
    at(m, 4, 10);
    out("AB");
    EXPECT_EQ(m.row(4), "          AB");
    EXPECT_EQ(m.video().cell(4, 10).attr, 0x70);
    EXPECT_EQ(m.video().cell(4, 11).attr, 0x07);
    EXPECT_EQ(cursor(m), std::make_pair(4, 12));
}

TEST(DosOutput, ControlCharacters) {
    struct Case {
        int row, col;
        std::string_view text;
        int end_row, end_col;
    };
    const Case cases[] = {
        {3, 10, "\r", 3, 0},
        {3, 10, "\n", 4, 10},     // LF keeps the column
        {3, 10, "\r\n", 4, 0},
        {3, 0, "\t", 3, 8},
        {3, 3, "\t", 3, 8},
        {3, 8, "\t", 3, 16},      // from a tab stop to the next
        {3, 77, "\t", 4, 0},      // the blanks wrap
        {3, 10, "\b", 3, 9},
        {3, 0, "\b", 3, 0},       // BS stops at column 0
        {3, 10, "\a", 3, 10},     // BEL moves nothing
        {3, 79, "x", 4, 0},       // wrap after column 79
        {3, 78, "x", 3, 79},      // the last column, no wrap yet
        {3, 79, "\x0e", 4, 0},    // the first code past CR is a character
        {3, 10, "\x01", 3, 11},   // codes with no control meaning are written
        {3, 10, "\x0c", 3, 11},
        {3, 85, "x", 4, 1},       // a cursor right of the screen: the next row first
    };
    // A new machine for each case, so no screen content or cursor leaks into the next. The message
    // gives the first character as a number because most of them cannot be printed.
    for (const Case& c : cases) {
        CoreMachine m;
        at(m, c.row, c.col);
        out(c.text);
        SCOPED_TRACE(testing::Message() << "from " << c.row << "," << c.col << " char " << int(c.text[0]));
        EXPECT_EQ(cursor(m), std::make_pair(c.end_row, c.end_col));
    }
}

TEST(DosOutput, TabWritesBlanksAndBsDoesNotErase) {
    CoreMachine m;
    // From column 1 the tab fills columns 1 to 7 and stops at 8, so the stars in columns 0, 8 and
    // 9 remain.
    for (int c = 0; c < 10; ++c) m.video().cell(0, c).ch = '*';
    at(m, 0, 1);
    out("\t");
    EXPECT_EQ(m.row(0), "*       **");
    at(m, 0, 9);
    out("\b");
    EXPECT_EQ(m.video().cell(0, 8).ch, '*');
}

TEST(DosOutput, BelBeepsWithoutTouchingACell) {
    CoreMachine m;
    at(m, 2, 2);
    // row() drops trailing blanks, so it could not show a blank written to the screen; the
    // generation is compared as well.
    uint64_t g = m.video().generation();
    out("\a\a");
    EXPECT_EQ(m.m->dos().beeps(), 2u);
    EXPECT_EQ(m.host.beeps, 2);
    EXPECT_EQ(m.row(2), "");
    EXPECT_EQ(m.video().generation(), g);
}

TEST(DosOutput, LineFeedOnTheLastRowScrollsTheWholeScreen) {
    CoreMachine m;
    m.video().cell(0, 0).ch = 'a';
    m.video().cell(1, 0).ch = 'b';
    m.video().cell(24, 0).ch = 'z';
    at(m, 24, 5);
    out("\n");
    EXPECT_EQ(m.row(0), "b");
    EXPECT_EQ(m.row(23), "z");
    EXPECT_EQ(m.row(24), "");
    EXPECT_EQ(cursor(m), std::make_pair(24, 5));
}

TEST(DosOutput, WrapOnTheLastRowScrolls) {
    CoreMachine m;
    m.video().cell(0, 0).ch = 'a';
    at(m, 24, 78);
    // x and y fill columns 78 and 79, the wrap scrolls them up to row 23, and z lands in column 0
    // of row 24.
    out("xyz");
    EXPECT_EQ(m.row(0), "");
    EXPECT_EQ(m.row(23).substr(78), "xy");
    EXPECT_EQ(m.row(24), "z");
    EXPECT_EQ(cursor(m), std::make_pair(24, 1));
}

TEST(DosOutput, ACursorBelowTheScreenComesBackOntoRow24) {
    CoreMachine m;
    m.video().cell(0, 0).ch = 'a';
    m.video().cell(24, 0).ch = 'y';
    at(m, 25, 3);  // where a LF of the BIOS writer on row 24 leaves it
    // The row below the screen is brought back by one scroll: y moves from row 24 to 23, and Q is
    // written on row 24 in the same column 3.
    out("Q");
    EXPECT_EQ(m.row(0), "");
    EXPECT_EQ(m.row(23), "y");
    EXPECT_EQ(m.row(24), "   Q");
    EXPECT_EQ(cursor(m), std::make_pair(24, 4));
}

TEST(DosOutput, PrintfGoesThroughFunction02) {
    CoreMachine m;
    // Drops the lines traced so far, so the comparison below sees only the two calls. Trace values
    // are decimal: 52 is '4' and 50 is '2'.
    m.take_trace();
    EXPECT_EQ(platform::std_printf("%d", 42), 2);
    EXPECT_EQ(m.row(0), "42");
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"dos\",\"ah\":2,\"dl\":52,\"ret\":{\"al\":52}}\n"
              "{\"dev\":\"dos\",\"ah\":2,\"dl\":50,\"ret\":{\"al\":50}}\n");
}

TEST(DosRead, ExtendedKeyComesInTwoHalves) {
    CoreMachine m;
    m.host.extended(0x3B);  // F1
    m.host.type("a");
    m.take_trace();
    EXPECT_EQ(read08(), 0x00);
    // Script keys do not count as waiting, so this FFh can only come from the scan code still
    // owed, not from the 'a' behind it.
    EXPECT_EQ(status0B(), 0xFF);  // the second half waits
    EXPECT_EQ(read08(), 0x3B);
    EXPECT_EQ(read08(), 'a');
    EXPECT_EQ(m.row(0), "");  // no echo
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":0}}\n"
              "{\"dev\":\"dos\",\"ah\":11,\"ret\":{\"al\":255}}\n"
              "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":59}}\n"
              "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":97}}\n");
}

TEST(DosRead, CtrlCOrCtrlBreakEndsTheProgramWithCaret) {
    for (bool brk : {false, true}) {
        CoreMachine m;
        at(m, 5, 7);
        if (brk)
            m.host.ctrl_break();
        else
            m.host.type("\x03");
        EXPECT_EQ(ends_program([] { read08(); }).reason, EndReason::ctrl_break);
        EXPECT_EQ(m.row(5), "       ^C");
        // The caret text is followed by a new line, so the cursor ends at the start of the next
        // row.
        EXPECT_EQ(cursor(m), std::make_pair(6, 0));
    }
}

TEST(DosRead, BreakDuringLineInputAndOutputAndStatus) {
    {
        CoreMachine m;
        m.host.type("ab\x03");
        Line l(5);
        EXPECT_EQ(ends_program([&] { l.read(); }).reason, EndReason::ctrl_break);
        EXPECT_EQ(m.row(0), "ab^C");
    }
    {
        CoreMachine m;  // a Ctrl-C typed ahead while the program writes
        // A keystroke is written as character, scan code and a flag that marks Ctrl-Break.
        m.host.typeahead.push_back({0x03, 0x2E, false});
        EXPECT_EQ(ends_program([] { out("x"); }).reason, EndReason::ctrl_break);
        EXPECT_EQ(m.row(0), "^C");  // the x is not written
    }
    {
        CoreMachine m;  // Ctrl-Break behind another typed-ahead key
        m.host.typeahead.push_back({'k', 0x25, false});
        m.host.typeahead.push_back({0, 0, true});
        m.m->keyboard().pending();
        m.m->keyboard().pending();
        EXPECT_EQ(ends_program([] { status0B(); }).reason, EndReason::ctrl_break);
    }
    {
        CoreMachine m;  // another key typed ahead is left for the program
        m.host.typeahead.push_back({'k', 0x25, false});
        // The break check looks at the waiting key without taking it, so the status call and the
        // read below still find it.
        out("x");
        EXPECT_EQ(status0B(), 0xFF);
        EXPECT_EQ(read08(), 'k');
    }
}

// Under a script, which is never asked for type-ahead, and without a
// trace, what the break check finds at a character written is the
// buffer's: a Ctrl-C in it, or a Ctrl-Break read through INT 16h, ends the
// program there and then; any other key stays for the program.
struct QuietScript : machine::Host {
    QuietScript() : Host(KeysOnlyWhenAsked{}) {}
    // Supplies no key at all, so what the test pushes into the keyboard buffer is all there is.
    bool wait_key(machine::Machine&, machine::Keystroke&) override { return false; }
};

TEST(DosOutput, UnderAScriptTheBufferAloneDecidesTheBreakCheck) {
    for (int kind : {0, 1, 2}) {
        CoreMachine m;
        QuietScript script;
        m.m->set_host(&script);
        m.m->trace().set_output(nullptr);
        at(m, 3, 0);
        // With an empty buffer the check must let both characters through; their echo also shows
        // where the later ^C has to land.
        out("ab");
        if (kind == 0) m.m->keyboard().push({0x03, 0x2E, false});
        if (kind == 1) {
            m.m->keyboard().push({0, 0, true});
            // INT 16h with AH 0 takes the Ctrl-Break out of the buffer and reads it as AX 0. The
            // next character must still end the program, although the buffer no longer holds the
            // break.
            Regs r;
            platform::int16(r);
            EXPECT_EQ(r.ax(), 0);
        }
        if (kind == 2) m.m->keyboard().push({'k', 0x25, false});
        if (kind < 2) {
            EXPECT_EQ(ends_program([] { out("x"); }).reason, EndReason::ctrl_break) << kind;
            EXPECT_EQ(m.row(3), "ab^C") << kind;
        } else {
            out("x");
            EXPECT_EQ(m.row(3), "abx");
            EXPECT_EQ(read08(), 'k');
        }
        // script is declared after m and is destroyed first, so the machine must let go of it
        // here.
        m.m->set_host(nullptr);
    }
}

// AL comes back as the character written on every road through 02h: the
// common character's short one (under a script, traced or not, up to
// column 78) and each case that leaves it (the last column, control
// characters, a key in the buffer, a host that may type ahead, a cursor
// below the screen).
TEST(DosOutput, Function02GivesTheCharacterBackInAl) {
    struct Case {
        const char* what;
        int row, col;
        uint8_t ch;
        int row_after, col_after;
        bool traced = true;
        bool script = true;  // a host that gives keys only when asked
        bool key_in_buffer = false;
    };
    const Case cases[] = {
        {"common, traced", 3, 0, 'A', 3, 1},
        {"common, untraced", 3, 0, 'A', 3, 1, false},
        {"common, three digits", 3, 0, 0xE9, 3, 1},
        {"common, the lowest", 3, 0, 0x0E, 3, 1},
        {"column 78, the last the short road takes", 3, 78, 'B', 3, 79},
        {"column 79 wraps", 3, 79, 'C', 4, 0},
        {"CR", 3, 5, '\r', 3, 0},
        {"LF on row 24", 24, 5, '\n', 24, 5},
        {"BEL", 3, 5, 0x07, 3, 5, false},
        {"a key in the buffer", 3, 0, 'D', 3, 1, true, true, true},
        {"a host that may type ahead", 3, 0, 'E', 3, 1, true, false},
        {"below the screen", 25, 3, 'F', 24, 4, false},
    };
    for (const Case& c : cases) {
        CoreMachine m;
        QuietScript script;
        if (c.script) m.m->set_host(&script);
        if (!c.traced) m.m->trace().set_output(nullptr);
        if (c.key_in_buffer) m.m->keyboard().push({'k', 0x25, false});
        at(m, c.row, c.col);
        m.take_trace();
        Regs r;
        r.ah = 0x02;
        r.al = 0x5A;
        r.dl = c.ch;
        platform::int21(r);
        EXPECT_EQ(r.al, c.ch) << c.what;
        EXPECT_EQ(r.ah, 0x02) << c.what;
        EXPECT_EQ(cursor(m), std::make_pair(c.row_after, c.col_after)) << c.what;
        if (c.traced) {
            const std::string n = std::to_string(c.ch);
            EXPECT_EQ(m.take_trace(), "{\"dev\":\"dos\",\"ah\":2,\"dl\":" + n + ",\"ret\":{\"al\":" + n + "}}\n")
                << c.what;
        }
        m.m->set_host(nullptr);
    }
}

// A Ctrl-Break typed behind other keys is seen before them by every call
// that checks for it: the BIOS dropped those keys when it was typed.
TEST(DosRead, CtrlBreakTypedBehindOtherKeysEndsTheNextReadOrLine) {
    {
        CoreMachine m;
        m.host.typeahead.push_back({'k', 0x25, false});
        m.host.typeahead.push_back({0, 0, true});
        EXPECT_EQ(ends_program([] { read08(); }).reason, EndReason::ctrl_break);
        EXPECT_EQ(m.row(0), "^C");
    }
    {
        CoreMachine m;
        at(m, 2, 0);
        m.host.type("a");
        m.host.typeahead.push_back({'k', 0x25, false});
        m.host.typeahead.push_back({0, 0, true});
        Line l(5);
        EXPECT_EQ(ends_program([&] { l.read(); }).reason, EndReason::ctrl_break);
        // Neither the script's a nor the k typed ahead is echoed: the break is found before the
        // line takes its first key.
        EXPECT_EQ(m.row(2), "^C");
    }
}

TEST(DosStatus, ScriptKeysAreNotPendingFlushThenRead) {
    CoreMachine m;
    m.host.type("7");
    EXPECT_EQ(status0B(), 0x00);
    // The flush below must drop these three and leave the script's 7, which is not in the buffer.
    // The read then returns 7, traced as 55 on a line of its own; the 0Ch line carries no result.
    m.host.typeahead = {{'1', 2, false}, {'2', 3, false}, {'3', 4, false}};
    EXPECT_EQ(status0B(), 0xFF);
    Regs r;
    r.ah = 0x0C;
    r.al = 0x08;  // flush, then read without echo
    m.take_trace();
    platform::int21(r);
    EXPECT_EQ(r.al, '7');
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"dos\",\"ah\":12,\"al\":8}\n"
              "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":55}}\n");
    EXPECT_EQ(status0B(), 0x00);
    // Clears what the last call left in the registers, so AL is 00h and no read follows the flush.
    r = {};
    r.ah = 0x0C;  // AL 00h: flush only
    m.host.typeahead = {{'1', 2, false}};
    platform::int21(r);
    EXPECT_EQ(status0B(), 0x00);
}

// The flush is a console call like the others: a Ctrl-Break typed ahead,
// or a Ctrl-C as the next key, is seen before the buffer is emptied.
TEST(DosStatus, FlushSeesABreakTypedAheadFirst) {
    const machine::Keystroke k{'k', 0x25, false}, ctrl_c{0x03, 0x2E, false}, ctrl_break{0, 0, true};
    const auto flush = [] {
        Regs r;
        r.ah = 0x0C;
        r.al = 0x00;
        platform::int21(r);
    };
    // The two orders differ on purpose: a Ctrl-Break counts even behind k, but a Ctrl-C counts
    // only as the next key.
    for (const std::vector<machine::Keystroke>& typed :
         {std::vector<machine::Keystroke>{k, ctrl_break}, std::vector<machine::Keystroke>{ctrl_c, k}}) {
        CoreMachine m;
        at(m, 4, 2);
        m.host.typeahead.assign(typed.begin(), typed.end());
        EXPECT_EQ(ends_program(flush).reason, EndReason::ctrl_break);
        EXPECT_EQ(m.row(4), "  ^C");
    }
    CoreMachine m;  // a Ctrl-C behind another key is only a key: both go
    m.host.typeahead = {k, ctrl_c};
    flush();
    EXPECT_EQ(status0B(), 0x00);
}

TEST(DosStatus, FlushAlsoDropsAnOwedScanCode) {
    CoreMachine m;
    m.host.extended(0x48);
    m.host.type("z");
    // Leaves scan code 48h owed. Had the flush kept it, the read below would return 48h instead of
    // z.
    EXPECT_EQ(read08(), 0);
    Regs r;
    r.ah = 0x0C;
    r.al = 0x08;
    platform::int21(r);
    EXPECT_EQ(r.al, 'z');
}

TEST(DosLine, EchoBackspaceAndEnterAsCr) {
    CoreMachine m;
    at(m, 7, 20);
    m.host.type("ab\bc\r");
    Line l(5);
    m.take_trace();
    l.read();
    // The Backspace takes b out, so a and c are at bytes 2 and 3, the CR is at byte 4, and the
    // count of 2 leaves the CR out.
    EXPECT_EQ(l.buf[1], 2);
    EXPECT_EQ(l.text(), "ac");
    EXPECT_EQ(l.buf[4], 0x0D);
    EXPECT_EQ(m.row(7), std::string(20, ' ') + "ac");
    EXPECT_EQ(cursor(m), std::make_pair(7, 0));  // CR only, no LF
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"dos\",\"ah\":10,\"capacity\":5,\"count\":2}\n");
}

TEST(DosLine, BackspaceRubsOutTheEchoAndStopsAtTheStart) {
    CoreMachine m;
    at(m, 1, 4);
    // The first two Backspaces meet an empty line and the last one meets it again. None may move
    // left of column 4, where the input began.
    m.host.type("\b\bxy\b\b\b");
    m.host.type("\r");
    Line l(5);
    l.read();
    EXPECT_EQ(l.buf[1], 0);
    EXPECT_EQ(l.buf[2], 0x0D);
    EXPECT_EQ(m.row(1), "");
}

TEST(DosLine, ACharacterBeyondCapacityLessOneIsRefusedWithABeep) {
    CoreMachine m;
    at(m, 3, 40);
    m.host.type("yn\r");  // capacity 2: one character and the Enter
    Line l(2);
    l.read();
    EXPECT_EQ(l.text(), "y");
    EXPECT_EQ(m.row(3), std::string(40, ' ') + "y");
    EXPECT_EQ(m.host.beeps, 1);
    EXPECT_EQ(cursor(m), std::make_pair(3, 0));
}

TEST(DosLine, EscWritesABackslashStartsAFreshLineAndEmptiesTheLine) {
    CoreMachine m;
    at(m, 3, 10);
    // The literal is split because \x1b followed by c would be read as one longer hex escape.
    m.host.type("ab\x1b" "c\r");
    Line l(5);
    l.read();
    EXPECT_EQ(l.text(), "c");
    EXPECT_EQ(m.row(3), std::string(10, ' ') + "ab\\");
    // The new line starts at column 0, not at column 10 where the input began.
    EXPECT_EQ(m.row(4), "c");
    EXPECT_EQ(cursor(m), std::make_pair(4, 0));
}

TEST(DosLine, ExtendedKeysAreIgnoredAndControlCharactersEchoAsCaret) {
    CoreMachine m;
    m.host.extended(0x4B);
    // Ctrl-A takes two columns on the screen but one byte in the line, so the second Backspace has
    // to rub out both ^ and A.
    m.host.type("\x01" "b\b\b\r");  // Ctrl-A, b, two Backspaces
    Line l(10);
    l.read();
    EXPECT_EQ(l.buf[1], 0);
    EXPECT_EQ(m.row(0), "");
    // Made while m is still alive, this machine takes over the calls: the read below gets its keys
    // and echoes on its screen.
    CoreMachine n;
    n.host.type("\x01\r");
    Line k(10);
    k.read();
    EXPECT_EQ(k.text(), "\x01");
    EXPECT_EQ(n.row(0), "^A");
}

TEST(DosLine, BehindTheCrEarlierBytesStay) {
    CoreMachine m;
    Line l(5);
    m.host.type("abcd\r");
    l.read();
    m.host.type("x\r");
    l.read();
    EXPECT_EQ(l.buf[1], 1);
    // The second line writes only x and its CR, at bytes 2 and 3. The c, d and CR of the first
    // line stay behind them, so only the count tells where the text ends.
    EXPECT_EQ(std::string(l.buf.begin() + 2, l.buf.begin() + 7), "x\rcd\r");
}

TEST(DosExit, Function4CEndsWithTheReturnCode) {
    CoreMachine m;
    m.take_trace();
    Regs r;
    r.ah = 0x4C;
    r.al = 3;
    // The call does not come back, so its trace line has no result; 76 is 4Ch in decimal.
    machine::ProgramEnd end = ends_program([&] { platform::int21(r); });
    EXPECT_EQ(end.reason, EndReason::dos_exit);
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"dos\",\"ah\":76,\"al\":3}\n");
}

TEST(DosLine, WithoutABufferNothingIsReadAndNothingBreaks) {
    CoreMachine m;
    m.take_trace();
    m.host.type("a\r");
    Regs r;
    r.ah = 0x0A;
    // With no buffer there is no capacity or count to trace, and the call returns without asking
    // for a key.
    platform::int21(r, nullptr);
    EXPECT_EQ(m.take_trace(), "{\"dev\":\"dos\",\"ah\":10}\n");
    EXPECT_EQ(read08(), 'a');  // the key is still there
}
