// Whole runs of a small console program through the headless driver.
#include <gtest/gtest.h>

#include <array>

#include "platform/bios.h"
#include "platform/dos.h"
#include "tests/support/temp_machine.h"

namespace {

// Asks for a name, shows it back and ends with the count typed.
int echo_main(std::string_view) {
    platform::std_printf("Name? ");
    // Static, so it outlives a run. The capacity is set again each time and 0Ah stores a new count
    // before the loop reads it.
    static std::array<uint8_t, 33> buf{};
    buf[0] = 6;
    platform::Regs r;
    r.ah = 0x0A;
    platform::int21(r, buf.data());
    // Function 0Ah leaves the cursor at column 0 of the row just typed on, so the LF is needed to
    // keep that text from being overwritten.
    platform::std_printf("\r\n[");
    for (int i = 0; i < buf[1]; ++i) platform::std_printf("%c", buf[2 + i]);
    platform::std_printf("]\r\n");
    r = {};
    r.ah = 0x4C;
    r.al = buf[1];
    // The program ends inside this call, with the count as its exit status; the return below only
    // satisfies the signature.
    platform::int21(r);
    return 0;
}

// Reads keys with 08h until Esc, writing each code in hex.
int keys_main(std::string_view) {
    for (;;) {
        platform::Regs r;
        r.ah = 0x08;
        platform::int21(r);
        // Checked before writing, so the Esc itself is not shown. An extended key passes through
        // as two codes, 00 and then its scan code.
        if (r.al == 0x1B) break;
        platform::std_printf("%02X ", r.al);
    }
    platform::Regs r;
    r.ah = 0x4C;
    platform::int21(r);
    return 0;
}

std::string row(const host::RunResult& res, int r) {
    // Rows come padded with blanks to the full width; they are trimmed so that tests can compare
    // the text alone.
    std::string s = res.final_screen.raw_rows[r];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TEST(DosScenario, LineEditingEchoAndExitCode) {
    testsupport::TempMachine tm;
    host::RunResult res = tm.run(echo_main, "abx<Bksp>cdefg<Enter>");
    EXPECT_EQ(res.reason, machine::EndReason::dos_exit);
    EXPECT_EQ(res.exit_status, 5);  // capacity 6: five characters and the Enter; f and g beep
    EXPECT_EQ(row(res, 0), "Name? abcde");
    EXPECT_EQ(row(res, 1), "[abcde]");
}

TEST(DosScenario, EscStartsTheLineAfresh) {
    testsupport::TempMachine tm;
    host::RunResult res = tm.run(echo_main, "oops<Esc>ok<Enter>");
    EXPECT_EQ(res.exit_status, 2);
    EXPECT_EQ(row(res, 0), "Name? oops\\");
    EXPECT_EQ(row(res, 1), "ok");
    // The name was finished on row 1, so the program's own line feed puts the bracketed text on
    // row 2.
    EXPECT_EQ(row(res, 2), "[ok]");
}

TEST(DosScenario, CtrlCEndsTheRunWithCaretAndKeysRunningOutEndItToo) {
    testsupport::TempMachine tm;
    host::RunResult res = tm.run(echo_main, "ab<Ctrl-C>");
    EXPECT_EQ(res.reason, machine::EndReason::ctrl_break);
    // A break and running out of keys end with different statuses, 130 and 124, so the two can be
    // told apart by the status alone.
    EXPECT_EQ(res.exit_status, 130);
    EXPECT_EQ(row(res, 0), "Name? ab^C");
    EXPECT_EQ(res.final_screen.cursor_row, 1);
    EXPECT_EQ(res.final_screen.cursor_col, 0);
    res = tm.run(echo_main, "ab");
    EXPECT_EQ(res.reason, machine::EndReason::keys_exhausted);
    EXPECT_EQ(res.exit_status, 124);
}

TEST(DosScenario, ExtendedKeysReadAsZeroThenScanCode) {
    testsupport::TempMachine tm;
    std::string trace;
    host::RunResult res = tm.run(keys_main, "<F1>a<Up><Esc>", "", &trace, 1u << 1);
    EXPECT_EQ(res.exit_status, 0);
    EXPECT_EQ(row(res, 0), "00 3B 61 00 48");
    // The trace is decimal: 59 is 3Bh, the scan code of F1 as returned by the second read.
    EXPECT_NE(trace.find("{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":59}}"), std::string::npos) << trace;
}
