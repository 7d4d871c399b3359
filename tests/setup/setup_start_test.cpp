// The form at start: what it shows, the start values, the stored items.
#include <gtest/gtest.h>

#include "tests/setup/setup_scenario.h"

using namespace setup_test;

namespace {

// The form lines as drawn, with the stored values laid over them.
std::string overlay(std::string line, int col, const std::string& value) {
    // A value running past the end first makes the line longer with blanks: row 4 is 28 characters
    // long, and "2D " at column 29 needs 32. Without this, replace would throw for a start column
    // beyond the end.
    if (line.size() < size_t(col) + value.size()) line.resize(col + value.size(), ' ');
    line.replace(col, value.size(), value);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Trailing blanks are cut just as row_text cuts them, so "2D " ends its row as "2D"; a further
    // overlay grows the line again if it needs to.
    return line;
}

std::vector<std::string> expected_form() {
    // Item n stands on row 2 * (n - 1), so item 8 is on row 14. The odd rows stay empty strings,
    // which is what row_text gives for a blank row.
    std::vector<std::string> rows(15);
    rows[0] = overlay("  1 Date =   :  :", 11, "12:25:1987");
    rows[2] = overlay("  2 Time =   :  :", 11, "10:00:00");
    rows[4] = overlay(overlay("  3 FDD: A =             B =", 13, "2HD"), 29, "2D ");
    rows[6] = overlay(overlay("  4 HDD: C = Type        D = Type", 18, "2"), 34, "***");
    rows[8] = overlay("  5 Video Card:", 16, "Color/Graphic Card 80 COL");
    rows[10] = overlay("  6 Main Memory:                     KB", 28, "640");
    rows[12] = overlay("  7 Extended Memory:                 KB", 28, "384");
    rows[14] = overlay("  8 80287 Coprocessor:", 23, "Installed");
    return rows;
}

}  // namespace

TEST(SetupStart, FormWithStoredValuesAndTheDateFieldCurrent) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "");
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
    EXPECT_EQ(r.exit_status, 124);
    const host::Snapshot& s = r.final_screen;
    std::vector<std::string> rows = expected_form();
    for (int row = 0; row < 15; ++row) EXPECT_EQ(row_text(s, row), rows[row]) << "row " << row;
    EXPECT_EQ(row_text(s, 16), "");
    EXPECT_EQ(s.raw_rows[18].substr(0, 34), "Instructions:                     ");
    EXPECT_EQ(row_text(s, 20), "  Enter the current date if different from the date shown.");
    EXPECT_EQ(row_text(s, 22), "  Correct date format is Month:Date:Year");
    EXPECT_EQ(row_text(s, 24), "  Use arrow keys to go to the next item, or press Esc to record your new setup");
    EXPECT_EQ(s.cursor_row, 0);
    EXPECT_EQ(s.cursor_col, 11);
    EXPECT_EQ(cells(s, 0, 2, 1), "1");
    EXPECT_EQ(attr_at(s, 0, 2), 0x8F);
    for (int item = 2; item <= 8; ++item) EXPECT_EQ(attr_at(s, 2 * (item - 1), 2), 0x07) << item;
    EXPECT_EQ(blinking_item(s), 1);
    // The 1 at row 0, column 2 is the one cell whose attribute differs; blank cells are held to
    // 0x07 too. ASSERT stops at the first bad cell instead of reporting up to 1999.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            if (row == 0 && col == 2) continue;
            ASSERT_EQ(attr_at(s, row, col), 0x07) << row << "," << col;
        }
}

TEST(SetupStart, StartValuesWrittenBeforeAnythingIsRead) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    run_setup(m, "", &trace, trace_port);
    std::vector<PortOp> ops = port_ops(trace);
    // Register and value pairs in the order they must go out. Each takes two port writes, the
    // index to 70h and then the data to 71h, hence the 12 operations.
    const int start[6][2] = {{0x01, 0x00}, {0x03, 0x00}, {0x05, 0x00}, {0x0B, 0x02}, {0x0E, 0x00}, {0x0A, 0xA6}};
    ASSERT_GE(ops.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ops[2 * i], (PortOp{true, 0x70, start[i][0]})) << i;
        EXPECT_EQ(ops[2 * i + 1], (PortOp{true, 0x71, start[i][1]})) << i;
    }
    // Afterwards the display only reads.
    for (size_t i = 12; i < ops.size(); ++i) EXPECT_FALSE(ops[i].out && ops[i].port == 0x71) << i;
    // Read back from the folder's cmos.bin after the run, so the values must have been saved and
    // not only sent to the ports.
    CmosImage after = m.cmos();
    EXPECT_EQ(after[0x0A], 0xA6);
    EXPECT_EQ(after[0x0B], 0x02);
    EXPECT_EQ(after[0x0E], 0x00);
    // The configuration stays as it was.
    CmosImage before = base_cmos();
    for (int reg = 0x10; reg <= 0x31; ++reg) EXPECT_EQ(after[reg], before[reg]) << reg;
}

namespace {

struct DisplayCase {
    const char* name;
    std::vector<std::pair<int, int>> regs;  // patched into the base image
    int row, col;
    // Compared over its full length, so blanks at its end are part of the check: "2D " needs its
    // third cell blank.
    const char* text;
};

}  // namespace

TEST(SetupStart, StoredItemsAsTheRegistersHoldThem) {
    // 10h holds drive A in the high half and B in the low: 21h gives 2HD and 2D, 0 gives ***, 3
    // gives blanks. 12h splits the same way for C and D; a half of Fh looks to 19h or 1Ah, so 2Fh
    // shows 47, while 05h (5) and 30h (48) both leave 15. Memory sizes are low byte first: 80h,
    // 02h is 0280h, or 640. A base size of 639 shows blank, but extended sizes from 0 to 65535
    // show as numbers. In 14h bits 5-4 pick the video text and bit 1 the coprocessor.
    const DisplayCase cases[] = {
        {"10h=21h A", {{0x10, 0x21}}, 4, 13, "2HD"},
        {"10h=21h B", {{0x10, 0x21}}, 4, 29, "2D "},
        {"10h=23h A", {{0x10, 0x23}}, 4, 13, "2HD"},
        {"10h=23h B blank", {{0x10, 0x23}}, 4, 29, "   "},
        {"10h=31h A blank", {{0x10, 0x31}}, 4, 13, "   "},
        {"10h=31h B", {{0x10, 0x31}}, 4, 29, "2D "},
        {"10h=00h", {{0x10, 0x00}}, 4, 13, "***         B = ***"},
        {"12h=F0h 19h=2Fh C", {{0x12, 0xF0}, {0x19, 0x2F}}, 6, 13, "Type 47     D = Type ***"},
        {"12h=0Ah", {{0x12, 0x0A}}, 6, 13, "Type ***    D = Type 10 "},
        {"12h=37h", {{0x12, 0x37}}, 6, 13, "Type 3      D = Type 7  "},
        {"12h=F3h 19h=20h", {{0x12, 0xF3}, {0x19, 0x20}}, 6, 13, "Type 32     D = Type 3  "},
        {"12h=F0h 19h=05h", {{0x12, 0xF0}, {0x19, 0x05}}, 6, 18, "15 "},
        {"12h=0Fh 1Ah=30h", {{0x12, 0x0F}, {0x1A, 0x30}}, 6, 34, "15 "},
        {"12h=0Eh", {{0x12, 0x0E}}, 6, 34, "14 "},
        {"base 0280h", {{0x15, 0x80}, {0x16, 0x02}}, 10, 28, "640"},
        {"base 027Fh blank", {{0x15, 0x7F}, {0x16, 0x02}}, 10, 28, "   "},
        {"base 0100h", {{0x15, 0x00}, {0x16, 0x01}}, 10, 28, "256"},
        {"base 0200h", {{0x15, 0x00}, {0x16, 0x02}}, 10, 28, "512"},
        {"ext 384", {{0x17, 0x80}, {0x18, 0x01}}, 12, 28, "384 "},
        {"ext 0", {{0x17, 0x00}, {0x18, 0x00}}, 12, 28, "0 "},
        {"ext 65535", {{0x17, 0xFF}, {0x18, 0xFF}}, 12, 28, "65535 "},
        {"video 00b no coprocessor", {{0x14, 0x01}}, 8, 16, "Reserved / EGA Card      "},
        {"no coprocessor", {{0x14, 0x01}}, 14, 23, "Not Installed"},
        {"video 01b", {{0x14, 0x11}}, 8, 16, "Color/Graphic Card 40 COL"},
        {"video 11b", {{0x14, 0x33}}, 8, 16, "Monochrome Card 80       "},
        {"coprocessor", {{0x14, 0x33}}, 14, 23, "Installed    "},
    };
    for (const DisplayCase& c : cases) {
        CmosImage regs = base_cmos();
        for (auto [reg, value] : c.regs) regs[reg] = uint8_t(value);
        seal(regs);
        testsupport::TempMachine m(options_with(regs));
        host::RunResult r = run_setup(m, "");
        EXPECT_EQ(cells(r.final_screen, c.row, c.col, int(std::string(c.text).size())), c.text) << c.name;
    }
}

TEST(SetupStart, ClockDigitsShownAsTheClockGivesThem) {
    testsupport::MachineOptions o = options_with(base_cmos());
    // Month, day, hour and minute below 10 show that leading zeros are kept, and 2003 that the
    // century comes from the clock and not from a fixed 19.
    o.clock = std::chrono::sys_days{std::chrono::year{2003} / 2 / 7} + std::chrono::hours{9} + std::chrono::minutes{5};
    testsupport::TempMachine m(o);
    host::RunResult r = run_setup(m, "");
    EXPECT_EQ(cells(r.final_screen, 0, 11, 10), "02:07:2003");
    EXPECT_EQ(cells(r.final_screen, 2, 11, 8), "09:05:00");
}

TEST(SetupStart, RomByteDecidesFifteenOrFortySeven) {
    struct Case { uint8_t rom; const char* instruction; const char* error; };
    // 31h is the one byte tried that limits the types to 15; 32h and 41h, quite unlike each other,
    // both give 47.
    const Case cases[] = {
        {0x31, "  Change drive type by entering drive type number (1-15),",
         "  Invalid drive type:  Valid drive types are 1 - 15, or '*' for none."},
        {0x32, "  Change drive type by entering drive type number (1-47),",
         "  Invalid drive type:  Valid drive types are 1 - 47, or '*' for none."},
        {0x41, "  Change drive type by entering drive type number (1-47),",
         "  Invalid drive type:  Valid drive types are 1 - 47, or '*' for none."},
    };
    for (const Case& c : cases) {
        testsupport::TempMachine m(options_with(base_cmos(), c.rom));
        // Down three times: fixed disk C; then 0 and Enter fails the check.
        host::RunResult r = run_setup(m, "<Down><Down><Down><snap>0<Enter>");
        // Snapshot 0 is the form at <snap>, with the instruction still up; the count is 2 though
        // the script has one <snap>. The keys end after Enter, so the error still stands on the
        // final screen.
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(row_text(r.snaps[0], 20), c.instruction) << int(c.rom);
        EXPECT_EQ(row_text(r.snaps[0], 22), "  or enter * if no fixed disk is installed.");
        EXPECT_EQ(row_text(r.final_screen, 20), c.error) << int(c.rom);
        EXPECT_EQ(row_text(r.final_screen, 22), "                       Press any key.");
    }
}

TEST(SetupStart, TextModeTwoUnlessMonochrome) {
    testsupport::MachineOptions colour = options_with(base_cmos());
    testsupport::TempMachine c(colour);
    EXPECT_EQ(run_setup(c, "").final_screen.mode, 2);
    testsupport::MachineOptions mono = options_with(base_cmos());
    mono.video = machine::VideoKind::mono;
    testsupport::TempMachine m(mono);
    host::RunResult r = run_setup(m, "");
    EXPECT_EQ(r.final_screen.mode, 7);
    EXPECT_EQ(row_text(r.final_screen, 0), "  1 Date = 12:25:1987");
}

namespace {

// The digits written at column 2 by put_char_attr, as (row, digit, attr),
// in the order of the video trace.
struct MarkWrite {
    long row;
    char digit;
    long attr;
    bool operator==(const MarkWrite&) const = default;
};

std::vector<MarkWrite> marker_writes(const std::string& trace) {
    std::vector<MarkWrite> writes;
    // Function 09h writes at the cursor and carries no position, so the last place set by function
    // 02h is kept here. The -1 keeps a write before that from being taken for column 2.
    long row = -1, col = -1;
    for (std::string_view line : trace_lines(trace, "video")) {
        long ah = trace_number(line, "ah");
        if (ah == 2) {
            row = trace_number(line, "dh");
            col = trace_number(line, "dl");
        } else if (ah == 9 && col == 2) {
            char ch = char(trace_number(line, "al"));
            if (ch >= '1' && ch <= '8') writes.push_back({row, ch, trace_number(line, "bl")});
        }
    }
    return writes;
}

// Bits of the device mask handed to run_setup; set together they put the calls of both devices
// into one trace, in order.
constexpr uint32_t trace_video = 1u << 0;
constexpr uint32_t trace_dos = 1u << 1;

}  // namespace

TEST(SetupStart, MarkerWritesBelowThenAboveThenTheItem) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    // Date, then Down to the time, then Up from the time back to the date,
    // then Up to the coprocessor.
    run_setup(m, "<Down><Up><Up>", &trace, trace_video);
    // Each row is one arrival: the item below, the one above, then the item itself. The neighbours
    // wrap round, so item 1 has 8 above it and item 8 has 1 below. Resetting both unmarks the old
    // item whichever way the move went.
    const std::vector<MarkWrite> expected = {
        {2, '2', 0x07},  {14, '8', 0x07}, {0, '1', 0x8F},   // item 1
        {4, '3', 0x07},  {0, '1', 0x07},  {2, '2', 0x8F},   // item 2
        {2, '2', 0x07},  {14, '8', 0x07}, {0, '1', 0x8F},   // item 1
        {0, '1', 0x07},  {12, '7', 0x07}, {14, '8', 0x8F},  // item 8
    };
    EXPECT_EQ(marker_writes(trace), expected);
}

TEST(SetupStart, EveryStoredTextEmptiesTheTypeAheadFirst) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    run_setup(m, "", &trace, trace_video | trace_dos);
    // "2HD", "2D ", "***" (drive D), the video text, "640", "Installed";
    // the number of drive C goes without.
    std::string firsts;
    std::vector<std::string_view> lines = trace_lines(trace, "");  // every device
    for (size_t i = 0; i < lines.size(); ++i) {
        // Function 0Ch (12) with AL 0 flushes the type-ahead and reads nothing. The very next
        // line, of whatever device, must be the function 09h write of the text's first character.
        if (lines[i] != "{\"dev\":\"dos\",\"ah\":12,\"al\":0}") continue;
        ASSERT_LT(i + 1, lines.size());
        ASSERT_EQ(trace_number(lines[i + 1], "ah"), 9) << lines[i + 1];
        firsts += char(trace_number(lines[i + 1], "al"));
    }
    // One first character for each flushed text. There is no 3 among them, so the extended
    // memory's 384 goes without a flush too.
    EXPECT_EQ(firsts, "22*C6I");
}
