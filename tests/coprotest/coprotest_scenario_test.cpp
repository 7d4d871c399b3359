// Whole coprotest runs on a temporary machine: screen, exit status, and
// what the coprocessor and the machine-status word saw.
#include <gtest/gtest.h>

#include <string>

#include "coprotest/coprotest.h"
#include "machine/fpu.h"
#include "machine/trace.h"
#include "tests/support/temp_machine.h"
#include "tests/support/trace.h"

namespace {

using machine::Device;
using machine::FpuKind;
using testsupport::MachineOptions;
using testsupport::TempMachine;

// One bit for each device, at the position of its enum value. The counts in Outcome and the
// sequence in calls() read these devices' lines, so dropping one here would turn its counts to 0
// without an error.
constexpr uint32_t traced = 1u << int(Device::fpu) | 1u << int(Device::msw) | 1u << int(Device::port) |
                            1u << int(Device::system);

// The search resumes one character after each hit, so overlapping matches would count too: "aa"
// occurs twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Raw screen rows keep their trailing blanks, so expected text needs the full 80 columns. A longer
// text would be cut to 80.
std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

struct Outcome {
    host::RunResult result;
    std::string trace;
    const std::string& row(int r) const { return result.final_screen.raw_rows[size_t(r)]; }
    // Each test starts by storing the control word, once.
    int tests_run() const { return count(trace, "\"op\":\"fnstcw\""); }
    // Counts writes of the machine-status word, one for each pass. Model FEh makes no such write,
    // so this gives 0 there and tests_run() has to be used instead.
    int passes() const { return count(trace, "\"op\":\"lmsw\""); }
    // Ten busy_wait events make one success, so 20 events give 2. The division drops a remainder,
    // and an incomplete group counts as none.
    int successes() const { return count(trace, "\"event\":\"busy_wait\"") / 10; }
};

Outcome run(TempMachine& pc, std::string_view keys, std::string_view tail) {
    Outcome r;
    // The trace is written straight into the outcome, with the mask above limiting what is
    // recorded.
    r.result = pc.run(coprotest_main, keys, tail, &r.trace, traced);
    return r;
}

// An empty fault name gives a sound unit; otherwise the name selects the one defect to emulate.
MachineOptions emulated(std::string fault = "") {
    MachineOptions o;
    o.fpu = FpuKind::emulated;
    o.fpu_fault = std::move(fault);
    return o;
}

MachineOptions emulated_on(uint8_t model) {
    MachineOptions o = emulated();
    o.model = model;
    return o;
}

// --- sound coprocessor ------------------------------------------------

struct PassCase {
    const char* tail;
    int passes;
};

class PassesOnSoundChip : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassesOnSoundChip, EachPassClearsTheScreenAndEndsWithTestSuccessful) {
    TempMachine pc(emulated());
    Outcome r = run(pc, "", GetParam().tail);
    EXPECT_EQ(r.result.exit_status, 0);
    // The screen shows just the last pass, since each pass clears it. The counts from the trace
    // are what prove that the earlier passes ran.
    EXPECT_EQ(r.passes(), GetParam().passes);
    EXPECT_EQ(r.tests_run(), 10 * GetParam().passes);
    EXPECT_EQ(r.successes(), GetParam().passes);
    EXPECT_EQ(r.row(0), padded("COPROCESSOR TEST"));
    EXPECT_EQ(r.row(1), padded(""));
    EXPECT_EQ(r.row(4), padded("Test Successful"));
    EXPECT_EQ(r.row(5), padded(""));
    EXPECT_EQ(r.result.final_screen.cursor_row, 5);
    EXPECT_EQ(r.result.final_screen.cursor_col, 0);
}

// Non-digits are skipped, so "2x3" reads as 23 and "1 0" as 10. The two top bits are not part of
// the count: 16386 is 4000h + 2 and gives 2 passes, 32769 is 8000h + 1 and gives 1. A count of 0,
// as in "0", "16384" or an empty tail, still means one pass.
INSTANTIATE_TEST_SUITE_P(RunNumbers, PassesOnSoundChip,
                         ::testing::Values(PassCase{"", 1}, PassCase{"0", 1}, PassCase{"3", 3},
                                           PassCase{"16384", 1}, PassCase{"16386", 2}, PassCase{"2x3", 23},
                                           PassCase{"1 0", 10}, PassCase{"32769", 1}));

TEST(Coprotest, OnTheHostUnitEveryTestPasses) {
    if (!machine::host_has_x87()) GTEST_SKIP() << "no x87 unit on this host";
    MachineOptions o;
    o.fpu = FpuKind::host;
    TempMachine pc(o);
    Outcome r = run(pc, "", "2");
    EXPECT_EQ(r.result.exit_status, 0);
    EXPECT_EQ(r.tests_run(), 20);
    EXPECT_EQ(r.successes(), 2);
    EXPECT_EQ(r.row(4), padded("Test Successful"));
}

// The status words a sound unit stores, test after test: the first FNINIT
// check, the initialisation check, then tests 1 to 10.
TEST(Coprotest, StatusWordsOfASoundPass) {
    TempMachine pc(emulated());
    Outcome r = run(pc, "", "");
    // Values are joined in trace order, so a missing, extra or swapped store changes the text.
    // Bits 13-11 hold the stack top, which starts at 0 and drops by one with each load: one load
    // leaves 7 (3800h), two leave 6 (3000h). Invalid adds 1 and zero divide adds 4, so test 5
    // gives 3000h + 5 = 12293.
    std::string stores;
    for (const testsupport::TraceLine& line : testsupport::read_trace(r.trace, "fpu"))
        if (line.text("op") == "fnstsw") stores += line.raw("value") + " ";
    // 3801h underflow, 3000h stack top 6, 3005h zero divide and invalid.
    EXPECT_EQ(stores, "0 0 14337 14337 12288 12288 12293 14337 14336 12288 12289 12288 ");
}

// The coprocessor and machine-status calls of a whole sound run, one a
// line: the first check, the pass start, each test's preparation and
// operations with their WAITs, and the end sequence.
std::string calls(const std::string& trace) {
    std::string out;
    for (const testsupport::TraceLine& line : testsupport::read_trace(trace)) {
        // Lines without an operation are events, and port traffic depends on how the machine is
        // asked for its equipment; neither belongs to the sequence.
        if (!line.has("op") || line.is("port")) continue;
        out += line.text("op");
        // Fields come in the order in which they were traced. Those up to and including "op" are
        // not copied as values, so a line becomes its operation followed by its operands, such as
        // "fadd 0 1".
        bool after_op = false;
        for (const auto& [key, value] : line.fields()) {
            if (after_op) out += ' ' + value;
            after_op = after_op || key == "op";
        }
        // Marks a store that left memory unchanged, so that it cannot pass for one that wrote a
        // value.
        if (line.num("stored") == 0) out += " (nothing stored)";
        out += "; ";
    }
    return out;
}

TEST(Coprotest, CallsOfASoundRunInOrder) {
    // 895 is 037Fh, the control word that FNINIT sets. All exceptions are masked in it, so an
    // invalid operation yields a default result and no interrupt, and the tests can go on to
    // examine that result.
    const std::string prep = "fninit; fwait; fnstcw 895; fwait; fldcw 895; fwait; ";
    const std::string clex = "fnclex; fwait; ";
    // FFREE empties the register that becomes ST(1) once the 1 is loaded. The addition then reads
    // an empty register, a stack underflow, and the masked answer stored as a 16-bit integer is
    // -32768.
    const std::string underflow = "ffree 0; fwait; fild 1; fwait; fadd 0 1; fwait; fist -32768; fwait; ";
    // The stored numbers follow from each test's operands. Test 3 adds 1 to -32768 and gets
    // -32767. Test 5 divides 1 by 0, and the infinity does not fit an integer, so -32768 is stored
    // and invalid joins zero divide. Test 6 doubles -32768 to -65536, which does not fit either.
    // Test 9 reads the status before its stores, so its invalid bit comes from 0 / 0 itself.
    const std::string expected =
        "fninit; fwait; fnstsw 0; "                                      // step 8
        "smsw 65520; lmsw 65522; fwait; fninit; fwait; fnstsw 0; "      // steps 10, 11
        + prep + underflow + "fnstsw 14337; fwait; "                    // test 1
        + clex + prep + underflow + "fnstsw 14337; fwait; "             // test 2
        + clex + prep + "fild -32768; fwait; fild 1; fwait; fadd 0 1; fwait; fnstsw 12288; fwait; "
                        "fist -32767; fwait; fist -32767; fwait; "      // test 3
        + clex + prep + "fild -32768; fwait; fild 1; fwait; fcom 1; fwait; fist 1; fwait; fist 1; fwait; "
                        "fnstsw 12288; fwait; "                         // test 4
        + clex + prep + "fild 0; fwait; fild 1; fwait; fdiv 0 1; fwait; fist -32768; fwait; "
                        "fist -32768; fwait; fnstsw 12293; fwait; "     // test 5
        + clex + prep + "fild -32768; fwait; fadd 0 0; fwait; fist -32768; fwait; fnstsw 14337; fwait; "
        + clex + prep + "fild -32768; fwait; fsub 0 0; fwait; fist 0; fwait; fnstsw 14336; fwait; "
        + clex + prep + "fild -32768; fwait; fild 0; fwait; fmul 0 1; fwait; fist 0; fwait; fist 0; fwait; "
                        "fnstsw 12288; fwait; "                         // test 8
        + clex + prep + "fild 0; fwait; fild 0; fwait; fdiv 0 1; fwait; fnstsw 12289; fwait; "
                        "fist -32768; fwait; fist -32768; fwait; "      // test 9
        + clex + prep + "fild -32768; fwait; fild 0; fwait; fcom 1; fwait; fnstsw 12288; fwait; "
        + "fwait; fnclex; fwait; fninit; ";                             // step 17
    TempMachine pc(emulated());
    EXPECT_EQ(calls(run(pc, "", "").trace), expected);
}

// --- failures: the named faults, each against the check that catches it

struct FailureCase {
    const char* name;
    const char* fault;
    const char* keys;
    const char* tail;
    // 1 follows a reported failure. 124 appears where an offer is still waiting and the keys have
    // run out.
    int exit_status;
    int passes;
    int tests_run;  // the last test of each pass that ran failed, unless all passed
    // Row 2 carries the error and row 16 the offer with its answer. Both describe the last pass
    // that ran, as each pass clears the screen.
    const char* row2;
    const char* row16;
};

// The run of five spaces is part of the message and is compared exactly, on the screen and in the
// printed copy.
constexpr const char* test_error = "COPROCESSOR     ERROR";
constexpr const char* initialize_error = "COPROCESSOR INITIALIZE ERROR";
constexpr const char* answered_n = "Do you want a printout (Y/N)? N";

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ShowTheErrorAndOfferAPrintout) {
    const FailureCase& c = GetParam();
    TempMachine pc(emulated(c.fault));
    Outcome r = run(pc, c.keys, c.tail);
    EXPECT_EQ(r.result.exit_status, c.exit_status);
    EXPECT_EQ(r.passes(), c.passes);
    EXPECT_EQ(r.tests_run(), c.tests_run);
    // Holds for busy-stuck as well, although its ten tests all run: an initialisation error
    // earlier in the pass is enough to withhold the success.
    EXPECT_EQ(r.successes(), 0);
    EXPECT_EQ(r.row(0), padded("COPROCESSOR TEST"));
    EXPECT_EQ(r.row(2), padded(c.row2));
    EXPECT_EQ(r.row(16), padded(c.row16));
    // Nothing was written below the offer: no later report in the pass.
    EXPECT_EQ(r.row(17), padded(""));
    EXPECT_EQ(r.row(18), padded(""));
}

// In the single-pass rows tests_run is also the number of the test that catches the fault. Test 1
// is the first to raise invalid, test 3 the first to hold two loaded values, test 4 the first to
// compare and test 5 the first to divide. With three passes, compare-unordered gives 3 * 4 = 12.
// 16387 is 4000h + 3: three passes are asked for, but the stop bit ends the run after one.
INSTANTIATE_TEST_SUITE_P(
    Runs, Failures,
    ::testing::Values(
        FailureCase{"unmasked_invalid", "unmasked-invalid", "N<Enter>", "", 1, 1, 1, test_error, answered_n},
        FailureCase{"stack_top_stuck", "stack-top-stuck", "N<Enter>", "", 1, 1, 3, test_error, answered_n},
        FailureCase{"compare_unordered", "compare-unordered", "N<Enter>", "", 1, 1, 4, test_error, answered_n},
        FailureCase{"unmasked_zero_divide", "unmasked-zero-divide", "N<Enter>", "", 1, 1, 5, test_error,
                    answered_n},
        // A failed test skips the rest of its pass; the next pass starts afresh.
        FailureCase{"next_pass_after_a_failure", "compare-unordered", "N<Enter>N<Enter>N<Enter>", "3", 1, 3, 12,
                    test_error, answered_n},
        FailureCase{"stop_option_ends_at_the_first_failure", "compare-unordered", "N<Enter>", "16387", 1, 1, 4,
                    test_error, answered_n},
        // The second offer found no key.
        FailureCase{"every_failure_waits_for_its_answer", "compare-unordered", "N<Enter>", "2", 124, 2, 8,
                    test_error, "Do you want a printout (Y/N)? "},
        // The tests run after the initialisation error, pass, and still
        // show no "Test Successful".
        FailureCase{"busy_stuck_runs_the_tests_without_success", "busy-stuck", "N<Enter>N<Enter>", "2", 1, 2, 20,
                    initialize_error, answered_n},
        FailureCase{"busy_stuck_with_the_stop_option_ends_before_the_tests", "busy-stuck", "N<Enter>", "16389", 1,
                    1, 0, initialize_error, answered_n}),
    [](const auto& info) { return std::string(info.param.name); });

// --- no coprocessor ---------------------------------------------------

void expect_not_installed(const Outcome& r) {
    EXPECT_EQ(r.result.exit_status, 2);
    EXPECT_EQ(r.row(0), padded("COPROCESSOR TEST"));
    EXPECT_EQ(r.row(2), padded("COPROCESSOR NOT INSTALLED"));
    // One answer is enough whatever the pass count in the tail, because the check for the unit
    // comes before the first pass.
    EXPECT_EQ(r.row(16), padded("Do you want a printout (Y/N)? N"));
    EXPECT_EQ(r.passes(), 0);
    EXPECT_EQ(r.tests_run(), 0);
    // The end sequence leaves the unit initialised.
    EXPECT_NE(r.trace.find("{\"dev\":\"fpu\",\"op\":\"fwait\"}\n{\"dev\":\"fpu\",\"op\":\"fnclex\"}\n"
                           "{\"dev\":\"fpu\",\"op\":\"fwait\"}\n{\"dev\":\"fpu\",\"op\":\"fninit\"}\n"),
              std::string::npos);
}

TEST(Coprotest, CmosSaysNoCoprocessor) {
    // This machine is never run; it supplies a complete set of CMOS registers, so that the test
    // changes a single bit and leaves the others as a normal machine has them.
    TempMachine probe(emulated());
    auto regs = probe.cmos();
    regs[0x14] &= uint8_t(~0x02);
    MachineOptions o = emulated();
    o.cmos = regs;
    TempMachine pc(o);
    Outcome r = run(pc, "N<Enter>", "100");
    expect_not_installed(r);
    EXPECT_NE(r.trace.find("{\"dev\":\"port\",\"op\":\"out\",\"port\":112,\"value\":20}\n"
                           "{\"dev\":\"port\",\"op\":\"in\",\"port\":113,"),
              std::string::npos);
    // The CMOS answer settles the matter before the unit's status is asked for even once.
    EXPECT_EQ(count(r.trace, "\"op\":\"fnstsw\""), 0);
}

TEST(Coprotest, XtSwitchOff) {
    MachineOptions o = emulated_on(0xFE);
    o.fpu_switch = false;
    TempMachine pc(o);
    Outcome r = run(pc, "N<Enter>", "");
    expect_not_installed(r);
    // Port 61h read, bit 3 cleared and written back, then the switches.
    size_t in61 = r.trace.find("{\"dev\":\"port\",\"op\":\"in\",\"port\":97,");
    ASSERT_NE(in61, std::string::npos);
    // Both searches start at the read of port 61h, so an earlier access to either port cannot
    // satisfy the order check.
    size_t out61 = r.trace.find("{\"dev\":\"port\",\"op\":\"out\",\"port\":97,", in61);
    size_t in62 = r.trace.find("{\"dev\":\"port\",\"op\":\"in\",\"port\":98,", in61);
    ASSERT_NE(out61, std::string::npos);
    ASSERT_NE(in62, std::string::npos);
    EXPECT_LT(out61, in62);
    // The offset 8 is the length of "value": with its quotes and colon. The conversion then stops
    // at the first character that is not a digit.
    int read = std::stoi(r.trace.substr(r.trace.find("\"value\":", in61) + 8));
    int written = std::stoi(r.trace.substr(r.trace.find("\"value\":", out61) + 8));
    EXPECT_EQ(written & 0x08, 0);
    // Stricter than the line before: bit 3 must be clear and the other bits must go back as they
    // were read.
    EXPECT_EQ(written, read & ~0x08);
}

TEST(Coprotest, EmptySocketAnswersTheFirstStatusStoreWithAFloatingBus) {
    TempMachine probe(emulated());  // a CMOS that says a coprocessor is fitted
    MachineOptions o;
    o.fpu = FpuKind::none;
    o.cmos = probe.cmos();
    TempMachine pc(o);
    Outcome r = run(pc, "N<Enter>", "3");
    expect_not_installed(r);
    // 65535 is FFFFh, every bit set, where a unit that is present stores 0 after FNINIT.
    EXPECT_NE(r.trace.find("{\"dev\":\"fpu\",\"op\":\"fnstsw\",\"value\":65535}"), std::string::npos);
}

TEST(Coprotest, ErrorSummaryStuckFailsTheFirstCheck) {
    TempMachine pc(emulated("error-summary-stuck"));
    Outcome r = run(pc, "N<Enter>", "");
    expect_not_installed(r);
    // 128 is 80h, the error-summary bit alone. The first check wants a status of 0, so one stuck
    // bit makes a fitted unit count as not installed.
    EXPECT_NE(r.trace.find("{\"dev\":\"fpu\",\"op\":\"fnstsw\",\"value\":128}"), std::string::npos);
}

// --- machine-status word ----------------------------------------------

TEST(Coprotest, AtSetsTheMonitorBitEachPass) {
    TempMachine pc(emulated());
    Outcome r = run(pc, "", "2");
    // The first pass reads FFF0h and writes FFF2h, with bit 1 set. The second reads back FFF2h and
    // writes it again, which gives two equal writes but one read of each value.
    EXPECT_EQ(count(r.trace, "{\"dev\":\"msw\",\"op\":\"smsw\",\"value\":65520}"), 1);
    EXPECT_EQ(count(r.trace, "{\"dev\":\"msw\",\"op\":\"lmsw\",\"value\":65522}"), 2);
    EXPECT_EQ(count(r.trace, "{\"dev\":\"msw\",\"op\":\"smsw\",\"value\":65522}"), 1);
}

TEST(Coprotest, XtLeavesTheMachineStatusWordAlone) {
    TempMachine pc(emulated_on(0xFE));
    Outcome r = run(pc, "", "2");
    EXPECT_EQ(r.result.exit_status, 0);
    // passes() would be 0 on this model, so two passes are shown by 2 * 10 tests.
    EXPECT_EQ(r.tests_run(), 20);
    EXPECT_EQ(count(r.trace, "\"dev\":\"msw\""), 0);
    EXPECT_EQ(r.row(4), padded("Test Successful"));
}

// Only FCh reads CMOS and only FEh leaves the status word alone: any
// other model reads the switches and sets the monitor bit.
TEST(Coprotest, OtherModelsReadTheSwitchesAndSetTheMonitorBit) {
    TempMachine pc(emulated_on(0xFA));
    Outcome r = run(pc, "", "");
    EXPECT_EQ(r.result.exit_status, 0);
    EXPECT_EQ(count(r.trace, "\"port\":112"), 0);
    EXPECT_EQ(count(r.trace, "{\"dev\":\"port\",\"op\":\"in\",\"port\":98,\"value\":14}"), 1);
    EXPECT_EQ(r.passes(), 1);
    EXPECT_EQ(r.row(4), padded("Test Successful"));
}

// --- printed copy after a failure -------------------------------------

TEST(Coprotest, PrintoutAfterAFailure) {
    TempMachine pc(emulated("compare-unordered"));
    // The first Enter confirms the Y; the second answers the completion line.
    Outcome r = run(pc, "Y<Enter><Enter>", "");
    EXPECT_EQ(r.result.exit_status, 1);
    const std::string out = pc.printer_output();
    // 822 is 2 + 10 * 82: a leading CR LF, then ten lines of 80 characters, each with its own CR
    // LF.
    ASSERT_EQ(out.size(), 822u);
    EXPECT_EQ(out.substr(0, 2), "\r\n");
    EXPECT_EQ(out.substr(2, 82), padded("COPROCESSOR TEST") + "\r\n");
    // Screen row 2 starts at 2 + 2 * 82 = 166 in the output.
    EXPECT_EQ(out.substr(2 + 2 * 82, 82), padded("COPROCESSOR     ERROR") + "\r\n");
    EXPECT_EQ(r.row(17), padded("Printout is complete.  Press Enter."));
}

TEST(Coprotest, NoPrintoutOnN) {
    TempMachine pc(emulated("compare-unordered"));
    Outcome r = run(pc, "N<Enter>", "");
    EXPECT_EQ(pc.printer_output(), "");
    // Row 17 would hold the completion line, so a blank row shows that N ends the offer at once.
    EXPECT_EQ(r.row(17), padded(""));
}

}  // namespace
