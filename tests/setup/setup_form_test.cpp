// The field loop: where every key leads, the instructions of each field,
// the confirmation and the recording it starts.
#include <gtest/gtest.h>

#include "setup/cmos_encoding.h"
#include "tests/setup/setup_scenario.h"

using namespace setup_test;

namespace {

// Fields are numbered from 1, so entry 0 is unused. Fields 3 and 4, the two diskette drives, share
// item 3, and fields 5 and 6, the fixed disks, share item 4; from there on the item is the field
// less 2.
const int item_of_field[11] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8};

}  // namespace

TEST(SetupForm, EveryFieldByEveryKey) {
    struct Key { const char* name; int index; };
    // The index is the key's column in navigation_table. The capitals share the arrows' columns
    // because their character codes equal the arrows' scan codes: H is 48h (Up), P 50h (Down), K
    // 4Bh (Left) and M 4Dh (Right).
    const Key keys[] = {{"<Up>", 0}, {"<Down>", 1}, {"<Left>", 2}, {"<Right>", 3}, {"<Enter>", 4},
                        {"H", 0},    {"P", 1},      {"K", 2},      {"M", 3}};
    testsupport::TempMachine m(options_with(base_cmos()));
    for (int from = 1; from <= 10; ++from) {
        host::RunResult before = run_setup(m, path_to(from));
        // Checks the way to the starting field first, so that a wrong path is not taken for a
        // fault of the key under test.
        ASSERT_EQ(field_at_cursor(before.final_screen), from);
        for (const Key& k : keys) {
            host::RunResult r = run_setup(m, path_to(from) + k.name);
            int to = navigation_table[from][k.index];
            EXPECT_EQ(field_at_cursor(r.final_screen), to) << "from " << from << " by " << k.name;
            EXPECT_EQ(blinking_item(r.final_screen), item_of_field[to]) << "from " << from << " by " << k.name;
        }
    }
}

// Rows 21 and 23 must be empty too, so that nothing of an earlier field's instructions or of a
// message is left between the lines.
TEST(SetupForm, InstructionsOfEachField) {
    struct Case { int field; const char* row20; const char* row22; };
    const Case cases[] = {
        {1, "  Enter the current date if different from the date shown.", "  Correct date format is Month:Date:Year"},
        {2, "  Enter the current time if different from time shown.", "  Correct time format is Hour:Min:Sec."},
        {3, "  Change the drive type by pressing the Spacebar.", ""},
        {4, "  Change the drive type by pressing the Spacebar.", ""},
        {5, "  Change drive type by entering drive type number (1-47),",
         "  or enter * if no fixed disk is installed."},
        {6, "  Change drive type by entering drive type number (1-47),",
         "  or enter * if no fixed disk is instsalled."},
        {7, "  Correct the video card type by pressing the Spacebar.", ""},
        {8, "  Correct main memory amount by pressing the Spacebar.", ""},
        {9, "  Enter extended memory size or use '+' and '-' keys",
         "  to increase or decrease current extended memory size."},
        {10, "  Correct installation status of 80287 coprocessor", "  by pressing the Spacebar."},
    };
    testsupport::TempMachine m(options_with(base_cmos()));
    for (const Case& c : cases) {
        host::RunResult r = run_setup(m, path_to(c.field));
        const host::Snapshot& s = r.final_screen;
        EXPECT_EQ(row_text(s, 20), c.row20) << c.field;
        EXPECT_EQ(row_text(s, 21), "") << c.field;
        EXPECT_EQ(row_text(s, 22), c.row22) << c.field;
        EXPECT_EQ(row_text(s, 23), "") << c.field;
        EXPECT_EQ(row_text(s, 24), "  Use arrow keys to go to the next item, or press Esc to record your new setup")
            << c.field;
        EXPECT_EQ(blinking_item(s), item_of_field[c.field]);
    }
}

TEST(SetupForm, ConfirmationIgnoresOtherKeysAndNReturnsToTheField) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // Into diskette B, Esc, then x and Enter, then N.
    host::RunResult r = run_setup(m, "<Enter><Enter><Enter><Esc><snap>x<Enter><snap>P<snap>N", nullptr, 0);
    // Three <snap> marks and the end of the run. The first three show the question unchanged after
    // Esc, after x and Enter, and after P.
    ASSERT_EQ(r.snaps.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const host::Snapshot& s = r.snaps[i];
        EXPECT_EQ(row_text(s, 20), "  Is all the information correct (Y/N)?") << i;
        // row_text drops trailing blanks, so the raw row is used to check the blank after the
        // question mark.
        EXPECT_EQ(s.raw_rows[20].substr(2, 38), "Is all the information correct (Y/N)? ");
        for (int row = 21; row < 25; ++row) EXPECT_EQ(row_text(s, row), "") << i << " row " << row;
        EXPECT_EQ(s.cursor_row, 21);
        EXPECT_EQ(s.cursor_col, 0);
    }
    const host::Snapshot& back = r.final_screen;
    EXPECT_EQ(field_at_cursor(back), 4);
    EXPECT_EQ(blinking_item(back), 3);
    EXPECT_EQ(row_text(back, 20), "  Change the drive type by pressing the Spacebar.");
    // N neither restarts the machine nor records anything, so the registers must still hold the
    // base configuration.
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
    CmosImage stored = m.cmos();
    CmosImage base = base_cmos();
    for (int reg = 0x10; reg <= 0x31; ++reg) EXPECT_EQ(stored[reg], base[reg]) << reg;
}

namespace {

// The port operations expected, in order. One CMOS access is two of them: the register number goes
// out to port 70h, then the value passes through port 71h.
struct Expected {
    std::vector<PortOp> ops;
    void write(int reg, int value) {
        ops.push_back({true, 0x70, reg});
        ops.push_back({true, 0x71, value});
    }
    void read(int reg, int value) {
        ops.push_back({true, 0x70, reg});
        ops.push_back({false, 0x71, value});
    }
};

}  // namespace

namespace {

// Esc and Y from the date field of the base configuration: the recording's
// port operations, in order, and the restart.
void expect_recording(const char* keys) {
    // Several scripts go through this function, so a failure must name its keys.
    SCOPED_TRACE(keys);
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    host::RunResult r = run_setup(m, keys, &trace, trace_port | trace_system);
    EXPECT_EQ(r.reason, machine::EndReason::restart);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(trace.find("{\"dev\":\"system\",\"event\":\"restart\"}"), std::string::npos);

    // No field is edited, so the values are the base configuration's: drive types 21h, main memory
    // 0280h (640K) with its high byte first, extended memory 0180h (384K) in both of its register
    // pairs. Register 14h is read and written back four times, as the fields that share it are
    // stored one after another.
    Expected e;
    e.write(0x10, 0x21);
    e.read(0x14, 0x63);
    e.write(0x14, 0x63);
    e.write(0x19, 0x00);
    e.write(0x1A, 0x00);
    e.write(0x12, 0x20);
    e.read(0x14, 0x63);
    e.write(0x14, 0x63);
    e.write(0x16, 0x02);
    e.write(0x15, 0x80);
    e.write(0x18, 0x01);
    e.write(0x31, 0x01);
    e.write(0x17, 0x80);
    e.write(0x30, 0x80);
    e.read(0x14, 0x63);
    e.write(0x14, 0x63);
    for (int reg = 0x1B; reg <= 0x2D; ++reg) e.write(reg, 0x00);
    e.read(0x14, 0x63);
    e.write(0x14, 0x63);
    e.write(0x11, 0x00);
    e.write(0x13, 0x00);
    CmosImage expected = base_cmos();
    // The registers the checksum covers are read back from the CMOS before it is written to 2Eh
    // and 2Fh, so this must come after all the writes to 10h-2Dh.
    for (int reg = 0x10; reg <= 0x2D; ++reg) e.read(reg, expected[reg]);
    e.write(0x2E, expected[0x2E]);
    e.write(0x2F, expected[0x2F]);
    // Status register B: 24-hour mode, with the bit that halts clock updates clear.
    e.write(0x0B, 0x02);

    std::vector<PortOp> ops = port_ops(trace);
    // The recording is compared from the end of the trace, as the program's start also uses these
    // ports; with fewer operations than expected, the subtraction below would reach before the
    // beginning.
    ASSERT_GE(ops.size(), e.ops.size());
    std::vector<PortOp> tail(ops.end() - long(e.ops.size()), ops.end());
    for (size_t i = 0; i < e.ops.size(); ++i) {
        EXPECT_EQ(tail[i], e.ops[i]) << "operation " << i << ": " << (tail[i].out ? "out " : "in ") << tail[i].port
                                      << " " << tail[i].value;
    }
    // Nothing else was written between the start values and the recording.
    for (size_t i = 12; i < ops.size() - e.ops.size(); ++i) EXPECT_FALSE(ops[i].out && ops[i].port == 0x71) << i;

    CmosImage stored = m.cmos();
    for (int reg = 0x10; reg <= 0x31; ++reg) EXPECT_EQ(stored[reg], expected[reg]) << reg;
}

}  // namespace

// The second script refuses once before it records. As expect_recording also looks for earlier
// writes to port 71h, it shows that the refused attempt stored nothing.
TEST(SetupForm, YesRecordsInOrderAndRestarts) {
    expect_recording("<Esc>Y");
    expect_recording("<Esc>x<Enter>N<Esc>Y");
}

// An arrow key arrives as a zero byte and then its scan code. The zero answers the message, and
// the 50h left over is read by the field as Down. 100 is refused as it is no multiple of 64; the
// field then shows 384 (6 x 64) again and can be left.
TEST(SetupForm, ArrowAnsweringPressAnyKeyActsInTheField) {
    testsupport::TempMachine m(options_with(base_cmos()));
    // Extended memory: 100 is refused; Down answers the message with its
    // first byte and its scan code then moves on to the coprocessor.
    host::RunResult r = run_setup(m, path_to(9) + "100<Enter><snap><Down>");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(row_text(r.snaps[0], 20), "  Invalid memory size option:  Valid input is in 64K increments");
    EXPECT_EQ(row_text(r.snaps[0], 22), "                               Press any key.");
    EXPECT_EQ(field_at_cursor(r.final_screen), 10);
    EXPECT_EQ(cells(r.final_screen, 12, 28, 8), "384     ");
}

// The first P moves from the date to the time. If the second, typed at the question, also acted as
// Down, N would return to field 3 instead of 2.
TEST(SetupForm, CapitalPActsAsDownButNotInTheConfirmation) {
    testsupport::TempMachine m(options_with(base_cmos()));
    host::RunResult r = run_setup(m, "P<Esc>PN");
    EXPECT_EQ(field_at_cursor(r.final_screen), 2);
    EXPECT_EQ(blinking_item(r.final_screen), 2);
}
