/*
 * Calls the video BIOS as a program would, with values in registers through int 10h, and checks
 * both the registers that come back and the cells of the emulated screen. A test has to build its
 * CoreMachine before the first call, because the call passes registers alone and finds the machine
 * through state the two share. Most tests then prepare the screen, directly or by BIOS calls, make
 * the call under test and read cells, cursor, generation or trace from the machine. The screen is
 * 25 rows by 80 columns, counted from 0.
 */
#include <gtest/gtest.h>

#include "machine/video.h"
#include "platform/bios.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using machine::Video;
using platform::Regs;

namespace {

// One register set serves as both request and answer: int10 changes r in place and the caller gets
// it back. BX, CX and DX are given as words, so a DX of 184Fh means DH = 24 (row) and DL = 79
// (column).
Regs call(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ah = ah;
    r.al = al;
    r.set_bx(bx);
    r.set_cx(cx);
    r.set_dx(dx);
    platform::int10(r);
    return r;
}

// Every row r holds the letter 'A' + r with attribute r + 1.
void fill_rows(Video& v) {
    for (int r = 0; r < Video::rows; ++r)
        for (int c = 0; c < Video::cols; ++c) v.cell(r, c) = {uint8_t('A' + r), uint8_t(r + 1)};
}

// Takes the configuration by value and returns the changed copy, which lets the function itself be
// handed to CoreMachine as the step that adjusts its defaults.
machine::MachineConfig mono(machine::MachineConfig c) {
    c.video = machine::VideoKind::mono;
    return c;
}

}  // namespace

TEST(Video, ColourMachineStartsInMode3AndMonoIn7) {
    CoreMachine colour;
    Regs r = call(0x0F);
    EXPECT_EQ(r.al, 3);
    EXPECT_EQ(r.ah, 80);
    EXPECT_EQ(r.bh, 0);
    // The colour machine is still alive here. That the next call answers 7 shows calls reach the
    // machine built last.
    CoreMachine m(mono);
    EXPECT_EQ(call(0x0F).al, 7);
    EXPECT_EQ(m.video().cell(0, 0).ch, ' ');
    EXPECT_EQ(m.video().cell(24, 79).attr, 0x07);
}

TEST(Video, SetModeBlanksEveryCellAndHomesTheCursor) {
    struct Case { uint8_t mode; uint8_t start, end; };
    for (Case c : {Case{2, 6, 7}, Case{3, 6, 7}, Case{7, 11, 12}}) {
        CoreMachine m;
        fill_rows(m.video());
        // Puts the cursor at row 16, column 5 first; without this a DX of 0 after the mode change
        // would prove nothing.
        call(0x02, 0, 0, 0, 0x1005);
        call(0x00, c.mode);
        EXPECT_EQ(call(0x0F).al, c.mode);
        for (int r = 0; r < Video::rows; ++r)
            for (int col = 0; col < Video::cols; ++col) {
                // ASSERT rather than EXPECT, so a broken mode change stops at the first wrong cell
                // instead of reporting up to 2000 of them.
                ASSERT_EQ(m.video().cell(r, col).ch, ' ');
                ASSERT_EQ(m.video().cell(r, col).attr, 0x07);
            }
        Regs cur = call(0x03);
        EXPECT_EQ(cur.dx(), 0);
        EXPECT_EQ(cur.ch, c.start);
        EXPECT_EQ(cur.cl, c.end);
    }
}

TEST(Video, GraphicsModeRequestChangesNothing) {
    CoreMachine m;
    m.video().cell(3, 3).ch = 'x';
    call(0x00, 0x04);
    EXPECT_EQ(call(0x0F).al, 3);
    EXPECT_EQ(m.video().cell(3, 3).ch, 'x');
}

TEST(Video, CursorSetAndReadBack) {
    CoreMachine m;
    call(0x02, 0, 0, 0, 0x184F);
    Regs r = call(0x03);
    EXPECT_EQ(r.dh, 24);
    EXPECT_EQ(r.dl, 79);
    call(0x02, 0, 0, 0, 0x1900);  // row 25: kept as set
    EXPECT_EQ(call(0x03).dh, 25);
}

TEST(Video, ScrollWindowUpTable) {
    // CX is the upper left corner and DX the lower right, row in the high byte. 0A05h to 0C0Ah is
    // rows 10-12, columns 5-10. Scrolled up by one line, row 10 shows what fill_rows put in row
    // 11: 'A' + 11 = 'L' with attribute 12.
    struct Case {
        uint16_t cx, dx;
        uint8_t lines, attr;
        int row, col;       // a cell to look at
        char ch;
        uint8_t cell_attr;
    };
    const Case cases[] = {
        {0x0000, 0x1950, 0, 0x07, 0, 0, ' ', 0x07},     // 1950h: the whole screen blanked
        {0x0000, 0x1950, 0, 0x07, 24, 79, ' ', 0x07},
        {0x0000, 0x184F, 1, 0x70, 0, 0, 'B', 2},        // whole screen up one
        {0x0000, 0x184F, 1, 0x70, 23, 79, 'Y', 25},
        {0x0000, 0x184F, 1, 0x70, 24, 0, ' ', 0x70},
        {0x0A05, 0x0C0A, 1, 0x1F, 10, 5, 'L', 12},      // window rows 10-12, cols 5-10
        {0x0A05, 0x0C0A, 1, 0x1F, 12, 10, ' ', 0x1F},
        {0x0A05, 0x0C0A, 1, 0x1F, 12, 11, 'M', 13},     // right of the window untouched
        {0x0A05, 0x0C0A, 1, 0x1F, 9, 5, 'J', 10},       // above it untouched
        {0x0A05, 0x0C0A, 2, 0x1F, 10, 5, 'M', 13},
        {0x0A05, 0x0C0A, 2, 0x1F, 11, 5, ' ', 0x1F},
        {0x0A05, 0x0C0A, 3, 0x1F, 10, 5, ' ', 0x1F},    // as many lines as the window: blank
        {0x0A05, 0x0C0A, 9, 0x1F, 10, 5, ' ', 0x1F},    // more lines than the window: blank
        {0x1400, 0x1950, 0, 0x07, 20, 0, ' ', 0x07},    // rows 20-24 blanked, as setup does
        {0x1400, 0x1950, 0, 0x07, 19, 79, 'T', 20},
        {0x0C00, 0x0A4F, 0, 0x07, 11, 0, 'L', 12},      // upper row below lower: nothing
    };
    for (const Case& c : cases) {
        CoreMachine m;
        fill_rows(m.video());
        // Row 3, column 4: a place other than home, so the checks at the end can tell that
        // scrolling leaves the cursor alone.
        call(0x02, 0, 0, 0, 0x0304);
        // The attribute for the blanked lines travels in BH, hence the shift: 1Fh becomes a BX of
        // 1F00h.
        call(0x06, c.lines, uint16_t(c.attr << 8), c.cx, c.dx);
        SCOPED_TRACE(testing::Message() << std::hex << "cx " << c.cx << " dx " << c.dx << " lines "
                                        << int(c.lines) << " cell " << std::dec << c.row << "," << c.col);
        EXPECT_EQ(char(m.video().cell(c.row, c.col).ch), c.ch);
        EXPECT_EQ(m.video().cell(c.row, c.col).attr, c.cell_attr);
        EXPECT_EQ(m.video().cursor_row(), 3);
        EXPECT_EQ(m.video().cursor_col(), 4);
    }
}

TEST(Video, WriteAndReadCellsAtTheCursor) {
    CoreMachine m;
    call(0x02, 0, 0, 0, 0x0504);
    call(0x09, 'Q', 0x001E, 3);  // BL 1Eh, three times
    EXPECT_EQ(m.row(5), "    QQQ");
    EXPECT_EQ(m.video().cell(5, 6).attr, 0x1E);
    EXPECT_EQ(m.video().cell(5, 7).attr, 0x07);
    EXPECT_EQ(m.video().cursor_col(), 4);  // the cursor stays
    // BL holds 70h here, yet the cells keep 1Eh, so function 0Ah must ignore it.
    call(0x0A, 'z', 0x0070, 2);  // char only: the attributes stay
    EXPECT_EQ(m.row(5), "    zzQ");
    EXPECT_EQ(m.video().cell(5, 4).attr, 0x1E);
    Regs r = call(0x08);
    EXPECT_EQ(r.al, 'z');
    EXPECT_EQ(r.ah, 0x1E);
}

TEST(Video, CountRunsOnIntoTheNextRowAndStopsAtTheLastCell) {
    CoreMachine m;
    call(0x02, 0, 0, 0, 0x024E);  // row 2, column 78
    // Four characters from column 78 fill (2,78), (2,79), (3,0) and (3,1); the blank at (3,2)
    // shows that the count ended there.
    call(0x09, '#', 0x0007, 4);
    EXPECT_EQ(m.video().cell(2, 79).ch, '#');
    EXPECT_EQ(m.video().cell(3, 1).ch, '#');
    EXPECT_EQ(m.video().cell(3, 2).ch, ' ');
    call(0x02, 0, 0, 0, 0x184E);
    call(0x09, '#', 0x0007, 100);  // past the last cell: dropped
    EXPECT_EQ(m.video().cell(24, 79).ch, '#');
}

TEST(Video, BelowTheScreenWritesAreDroppedAndReadsGiveABlank) {
    CoreMachine m;
    fill_rows(m.video());
    call(0x02, 0, 0, 0, 0x1900);  // row 25
    call(0x09, 'X', 0x004F, 1);
    call(0x0A, 'X', 0, 5);
    for (int r = 0; r < Video::rows; ++r) EXPECT_EQ(m.video().cell(r, 0).ch, 'A' + r);
    Regs r = call(0x08);
    EXPECT_EQ(r.al, ' ');
    EXPECT_EQ(r.ah, 0x07);
    // Counted as one run of cells, row 5 column 80 would be 5 * 80 + 80 = 480, which is row 6
    // column 0. The 'G' still found there shows that the write did not spill over.
    call(0x02, 0, 0, 0, 0x0550);  // column 80 likewise
    call(0x09, 'X', 0x004F, 1);
    EXPECT_EQ(m.video().cell(6, 0).ch, 'G');
}

TEST(Video, GenerationGrowsWithEveryChange) {
    CoreMachine m;
    // The number is read again before each call, since the test asks for growth and not for a step
    // of a certain size.
    uint64_t g = m.video().generation();
    call(0x02, 0, 0, 0, 0x0101);
    EXPECT_GT(m.video().generation(), g);
    g = m.video().generation();
    call(0x09, 'a', 0x0007, 1);
    EXPECT_GT(m.video().generation(), g);
    g = m.video().generation();
    call(0x06, 0, 0x0700, 0, 0x184F);
    EXPECT_GT(m.video().generation(), g);
    g = m.video().generation();
    call(0x00, 3);
    EXPECT_GT(m.video().generation(), g);
}

TEST(Video, TraceCarriesTheCallsRegisters) {
    CoreMachine m;
    // Throws away what was traced so far, so the expected text can begin with the first call
    // below.
    m.take_trace();
    call(0x02, 0, 0, 0, 0x0310);
    call(0x09, 'A', 0x0007, 1);
    call(0x08);
    call(0x03, 0, 0x0000, 0xFFFF, 0xFFFF);  // leftovers in CX and DX; the answer is under "ret"
    call(0x06, 0, 0x0700, 0, 0x1950);
    call(0x0F);
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"video\",\"ah\":2,\"bh\":0,\"dh\":3,\"dl\":16}\n"
              "{\"dev\":\"video\",\"ah\":9,\"al\":65,\"bh\":0,\"bl\":7,\"cx\":1}\n"
              "{\"dev\":\"video\",\"ah\":8,\"bh\":0,\"ret\":{\"ah\":7,\"al\":65}}\n"
              "{\"dev\":\"video\",\"ah\":3,\"bh\":0,\"ret\":{\"ch\":6,\"cl\":7,\"dh\":3,\"dl\":16}}\n"
              "{\"dev\":\"video\",\"ah\":6,\"al\":0,\"bh\":7,\"ch\":0,\"cl\":0,\"dh\":25,\"dl\":80}\n"
              "{\"dev\":\"video\",\"ah\":15,\"ret\":{\"ah\":80,\"al\":3,\"bh\":0}}\n");
}
