// The headless driver: keys handed out one at a time, directives at the
// moment of the next key request, snapshots, and the end of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/headless.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "machine/video.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "tests/support/temp_machine.h"

namespace {

// Runs small test programs under the headless host and checks which keys they got, what the screen
// showed and how the run ended. The programs ask for keys through BIOS or DOS calls; some end
// themselves through dos_exit, others read until the host stops them. The two reader programs add
// each result to keys_read, which the fixture empties before each test. They also show the count
// so far in cell (0,0), so that a snapshot tells how many reads came before it.
std::vector<platform::Regs> keys_read;  // what the test programs received

// Shows in cell (0,0) how many keys the program has read so far.
void show_count(int n) {
    platform::Regs r;
    r.ah = 0x02;  // cursor to 0,0
    platform::int10(r);
    r = {};
    r.ah = 0x0A;
    // One digit only, so the count reads correctly up to 9.
    r.al = uint8_t('0' + n);
    // CX is the repeat count of BIOS function 0Ah, which writes at the cursor without moving it.
    r.set_cx(1);
    platform::int10(r);
}

// Function 4Ch ends the program and does not come back, which is why the reader loops need no
// return after it.
void dos_exit(uint8_t code) {
    platform::Regs r;
    r.ah = 0x4C;
    r.al = code;
    platform::int21(r);
}

// Reads keys with BIOS 16h until 'q', then ends with return code 7.
int bios_reader(std::string_view) {
    for (int n = 0;; ++n) {
        // Shown before the read, because a snapshot is taken while the program is asking for its
        // next key.
        show_count(n);
        platform::Regs r;
        platform::int16(r);
        keys_read.push_back(r);
        if (r.al == 'q') dos_exit(7);
    }
}

// Reads keys with DOS 08h until 'q' (an extended key takes two calls).
int dos_reader(std::string_view) {
    for (int n = 0;; ++n) {
        show_count(n);
        platform::Regs r;
        r.ah = 0x08;
        platform::int21(r);
        keys_read.push_back(r);
        if (r.al == 'q') dos_exit(9);
    }
}

class Headless : public testing::Test {
protected:
    void SetUp() override { keys_read.clear(); }
    testsupport::TempMachine pc;
};

TEST_F(Headless, KeysArriveOneAtATimeWithTheirScanCodes) {
    auto r = pc.run(bios_reader, "a<Up><Enter>q");
    ASSERT_EQ(keys_read.size(), 4u);
    // AX holds the scan code in its high byte and the character in its low byte: 1Eh and 61h for
    // "a".
    EXPECT_EQ(keys_read[0].ax(), 0x1E61);
    EXPECT_EQ(keys_read[1].ax(), 0x4800);
    EXPECT_EQ(keys_read[2].ax(), 0x1C0D);
    EXPECT_EQ(keys_read[3].ax(), 0x1071);
    EXPECT_EQ(r.exit_status, 7);
    EXPECT_EQ(r.reason, machine::EndReason::dos_exit);
}

TEST_F(Headless, SnapIsTakenWhenTheProgramNextAsksForAKey) {
    auto r = pc.run(bios_reader, "<snap>ab<snap>c<snap>");
    // Three from the script and the one added at the end of the run.
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_EQ(r.snaps[0].when, "snap");
    EXPECT_EQ(r.snaps[0].raw_rows[0][0], '0');  // before the first key
    EXPECT_EQ(r.snaps[1].raw_rows[0][0], '2');  // after a and b
    EXPECT_EQ(r.snaps[2].raw_rows[0][0], '3');  // after c, with no key left
    EXPECT_EQ(r.snaps[3].when, "end");
    EXPECT_EQ(r.snaps[3].to_json(), r.final_screen.to_json());
}

TEST_F(Headless, ScanCodeHalfOfAnExtendedKeyBelongsToTheKeystrokeBeforeTheSnap) {
    auto r = pc.run(dos_reader, "<Up><snap>q");
    // Two keystrokes make three reads, since DOS gives <Up> as 00h and then 48h. A snapshot taken
    // between the halves would show '1'.
    ASSERT_EQ(keys_read.size(), 3u);
    EXPECT_EQ(keys_read[0].al, 0x00);
    EXPECT_EQ(keys_read[1].al, 0x48);
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].raw_rows[0][0], '2');  // both halves read before the snap
    EXPECT_EQ(r.exit_status, 9);
}

// Input status before each read: a script key never waits as type-ahead.
int status_then_read(std::string_view) {
    for (;;) {
        platform::Regs r;
        r.ah = 0x0B;
        platform::int21(r);
        if (r.al != 0x00) dos_exit(1);
        // Clearing also puts AH back to 0, the BIOS call that waits for a key; 0Bh left there
        // would select another function.
        r = {};
        platform::int16(r);
        if (r.al == 'q') dos_exit(0);
    }
}

TEST_F(Headless, ScriptKeysAreNeverTypeAhead) {
    EXPECT_EQ(pc.run(status_then_read, "abcq").exit_status, 0);
}

uint8_t printer_status() {
    platform::Regs r;
    r.ah = 0x02;
    platform::int17(r);
    return r.ah;
}

// Printer status before and after one key: 1 when ready then not ready.
int printer_around_key(std::string_view) {
    const uint8_t before = printer_status();
    platform::Regs r;
    platform::int16(r);
    const uint8_t after = printer_status();
    // 90h is the BIOS status of a ready printer: not busy and selected. The mask 29h picks out the
    // time-out, I/O error and out-of-paper bits, at least one of which must be set afterwards.
    dos_exit(before == 0x90 && after != 0x90 && (after & 0x29) != 0 ? 1 : 0);
    return 0;
}

TEST_F(Headless, PrinterDirectiveTakesEffectAtTheNextKeyRequest) {
    EXPECT_EQ(pc.run(printer_around_key, "<printer offline>x").exit_status, 1);
}

int printer_state_after_key(std::string_view) {
    platform::Regs r;
    platform::int16(r);
    // The return code carries the mode out of the program, for the test to compare with the enum's
    // value.
    dos_exit(uint8_t(machine::Machine::current().printer().state().mode));
    return 0;
}

TEST_F(Headless, PrinterDirectiveSetsTheStateAsMachineTomlNamesIt) {
    EXPECT_EQ(pc.run(printer_state_after_key, "<printer paper-out>x").exit_status,
              int(machine::PrinterMode::paper_out));
    // The program ends after reading x and never makes the request at which the directive would
    // take effect.
    EXPECT_EQ(pc.run(printer_state_after_key, "x<printer offline>").exit_status,
              int(machine::PrinterMode::ready));  // not reached before the key
}

int returns_300(std::string_view) { return 300; }
// F000:E05B is the restart entry of the PC BIOS.
int restarts(std::string_view) { platform::far_jump(0xF000, 0xE05B); }
int reads_forever(std::string_view) {
    for (;;) {
        platform::Regs r;
        platform::int16(r);
    }
}
int dos_reads_forever(std::string_view) {
    for (;;) {
        platform::Regs r;
        r.ah = 0x08;
        platform::int21(r);
    }
}

TEST_F(Headless, EndOfTheRunGivesTheExitStatus) {
    struct Case {
        const char* name;
        host::ProgramMain program;
        const char* keys;
        int status;
        machine::EndReason reason;
        const char* message;
    };
    // A returned 300 is cut to its low byte, 44. The Ctrl-C and Ctrl-Break rows use the DOS
    // reader, since DOS function 08h checks for a break; the b after it is left unread.
    const Case cases[] = {
        {"4Ch", bios_reader, "q", 7, machine::EndReason::dos_exit, ""},
        {"return", returns_300, "", 300 & 0xFF, machine::EndReason::dos_exit, ""},
        {"restart", restarts, "", 0, machine::EndReason::restart, "the machine restarted"},
        {"no keys", reads_forever, "ab", host::exit_keys_exhausted, machine::EndReason::keys_exhausted,
         "no keys left"},
        {"no keys at all", reads_forever, "", 124, machine::EndReason::keys_exhausted, "no keys left"},
        {"Ctrl-C", dos_reads_forever, "a<Ctrl-C>b", 130, machine::EndReason::ctrl_break, ""},
        {"Ctrl-Break", dos_reads_forever, "a<Ctrl-Break>b", 130, machine::EndReason::ctrl_break, ""},
    };
    for (const Case& c : cases) {
        auto r = pc.run(c.program, c.keys);
        EXPECT_EQ(r.exit_status, c.status) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // An empty message in a row demands that the run said nothing at all.
        if (*c.message)
            EXPECT_NE(r.messages.find(c.message), std::string::npos) << c.name << ": " << r.messages;
        else
            EXPECT_EQ(r.messages, "") << c.name;
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_EQ(r.snaps.back().when, "end") << c.name;
    }
}

TEST_F(Headless, BadNotationIsRefusedBeforeTheProgramStarts) {
    EXPECT_THROW(pc.run(bios_reader, "ab<Bogus>q"), host::UsageError);
    // The script is checked as a whole first, so even the good keys before the fault are not
    // handed out.
    EXPECT_TRUE(keys_read.empty());
}

TEST_F(Headless, CommandTailReachesTheProgram) {
    // Static, so that the lambda can reach it without a capture.
    static std::string seen;
    auto r = pc.run([](std::string_view tail) { seen = tail; return 0; }, "", "/P /Q");
    EXPECT_EQ(seen, "/P /Q");
    EXPECT_EQ(r.exit_status, 0);
}

TEST_F(Headless, TheMachineKeepsNoHostAfterTheRun) {
    // Built here so that the machine outlives the run and can be asked about its host afterwards.
    machine::Machine m(pc.config());
    host::run_headless(m, bios_reader, "q");
    EXPECT_EQ(m.host(), nullptr);
    EXPECT_EQ(machine::Machine::current_or_null(), nullptr);
}

}  // namespace
