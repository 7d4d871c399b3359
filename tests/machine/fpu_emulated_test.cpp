// The software 80287 on its own: its named faults, the projective closure,
// the empty socket, the trace lines, and the kinds a machine refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "machine/fpu.h"
#include "machine/fpu_emulated.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "tests/machine/fpu_sequence.h"
#include "tests/support/temp_machine.h"

namespace {

using fpu_sequence::run;
using machine::EmulatedFpu;
using machine::FpuFault;
using machine::FpuKind;
using machine::Trace;

// Runs the program on a chip of its own, so nothing carries over between programs. The trace has
// no output set, because only the returned text matters.
std::string on(FpuFault fault, const std::string& program) {
    Trace trace;
    EmulatedFpu fpu(trace, fault);
    return run(fpu, program);
}

// One program with the text it must give on each chip. In a status word bits 11-13 hold the stack
// top, which counts down from 8: after two pushes it is 6, shown as 3000h. Bits 8, 10 and 14 are
// the compare result, bit 0 is invalid operation and bit 2 zero divide. So 7500h is top 6 with an
// unordered compare.
struct FaultCase {
    const char* name;
    FpuFault fault;
    std::string program;
    const char* sound;   // a sound chip
    const char* broken;  // the chip with the fault
};

// Each fault shows in the bits that the coprocessor check looks at.
const FaultCase fault_cases[] = {
    {"compare_unordered", FpuFault::compare_unordered, "init; ild -32768; ild 1; com 1; sw", "sw=3000", "sw=7500"},
    {"compare_unordered_equal", FpuFault::compare_unordered, "init; ild 4; ild 4; com 1; sw", "sw=7000", "sw=7500"},
    // The second push lands on the first: overflow, then underflow.
    {"stack_top_stuck", FpuFault::stack_top_stuck, "init; ild -32768; ild 1; add 0 1; sw; ist",
     "sw=3000 ist=8001", "sw=3801 ist=8000"},
    {"stack_top_moves_again_after_init", FpuFault::stack_top_stuck, "init; ild 1; ild 2; init; ild 3; ild 4; sw",
     "sw=3000", "sw=3801"},
    {"unmasked_invalid", FpuFault::unmasked_invalid, "init; free 0; ild 1; add 0 1; ist; sw; clex; sw",
     "ist=8000 sw=3801 sw=3800", "ist=0001 sw=B881 sw=3800"},
    {"unmasked_zero_divide", FpuFault::unmasked_zero_divide, "init; ild 0; ild 1; div 0 1; ist; sw",
     "ist=8000 sw=3005", "ist=0001 sw=B084"},
    {"unmasked_zero_divide_leaves_invalid_masked", FpuFault::unmasked_zero_divide,
     "init; ild 0; ild 0; div 0 1; ist; sw", "ist=8000 sw=3001", "ist=8000 sw=3001"},
    {"busy_stuck", FpuFault::busy_stuck, "init; sw; clex; sw", "sw=0000 sw=0000", "sw=8000 sw=8000"},
    {"error_summary_stuck", FpuFault::error_summary_stuck, "init; sw; clex; sw", "sw=0000 sw=0000",
     "sw=0080 sw=0080"},
};

class EmulatedFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(EmulatedFault, BreaksTheChipWhereTheCheckLooks) {
    const FaultCase& c = GetParam();
    // The sound chip runs the same program first, so a wrong expectation or a general error is not
    // taken for the effect of the fault.
    EXPECT_EQ(on(FpuFault::none, c.program), c.sound);
    EXPECT_EQ(on(c.fault, c.program), c.broken);
}

// Test names may hold only letters, digits and underscores, which is why the names in the table
// have no hyphens, unlike the fault names in the machine folder.
INSTANTIATE_TEST_SUITE_P(Faults, EmulatedFault, ::testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatedFpu, FaultNamesAsInTheMachineFolder) {
    EXPECT_EQ(machine::parse_fpu_fault(""), FpuFault::none);
    EXPECT_EQ(machine::parse_fpu_fault("compare-unordered"), FpuFault::compare_unordered);
    EXPECT_EQ(machine::parse_fpu_fault("stack-top-stuck"), FpuFault::stack_top_stuck);
    EXPECT_EQ(machine::parse_fpu_fault("unmasked-invalid"), FpuFault::unmasked_invalid);
    EXPECT_EQ(machine::parse_fpu_fault("unmasked-zero-divide"), FpuFault::unmasked_zero_divide);
    EXPECT_EQ(machine::parse_fpu_fault("busy-stuck"), FpuFault::busy_stuck);
    EXPECT_EQ(machine::parse_fpu_fault("error-summary-stuck"), FpuFault::error_summary_stuck);
    // Names must match exactly. An unknown one gives nullopt, which differs from the none that an
    // empty name gives.
    EXPECT_EQ(machine::parse_fpu_fault("Busy-Stuck"), std::nullopt);
    EXPECT_EQ(machine::parse_fpu_fault("busy_stuck"), std::nullopt);
}

// After FNINIT the 80287 takes infinity as unsigned (projective closure):
// the sum of two infinities is invalid and an infinity compares with
// nothing finite. The affine closure (control bit 12) signs it.
TEST(EmulatedFpu, ProjectiveClosureAfterInit) {
    // 1 / 0 gives infinity and sets zero divide. After the push of 5 the top is 5 (2800h), and the
    // compare is unordered (4500h) and invalid: 2800h + 4500h + 4 + 1 = 6D05h.
    EXPECT_EQ(on(FpuFault::none, "init; ild 0; ild 1; div 0 1; ild 5; com 1; sw"), "sw=6D05");
    // The same steps with control bit 12 set: 5 is below +infinity, so only bit 8 is set, and
    // 2800h + 100h + 4 = 2904h.
    EXPECT_EQ(on(FpuFault::none, "init; ldcw 137F; ild 0; ild 1; div 0 1; ild 5; com 1; sw"), "sw=2904");
    // Infinity is added to itself before the closure changes, so the sum is already a NaN and
    // stays unordered under the affine rule. The next program changes the closure first and keeps
    // an infinity.
    EXPECT_EQ(on(FpuFault::none, "init; ild 0; ild 1; div 0 1; add 0 0; ldcw 137F; ild 5; com 1; sw"), "sw=6D05");
    EXPECT_EQ(on(FpuFault::none, "init; ldcw 137F; ild 0; ild 1; div 0 1; add 0 0; ild 5; com 1; sw"), "sw=2904");
    // Even in the projective closure two infinities compare equal without a fault: top 4 (2000h),
    // bit 14 and zero divide give 6004h.
    EXPECT_EQ(on(FpuFault::none, "init; ild 0; ild 1; div 0 1; ild 0; ild 1; div 0 1; com 2; sw"), "sw=6004");
}

TEST(EmulatedFpu, TracesEveryOperationWithItsValues) {
    std::ostringstream out;
    Trace trace;
    trace.set_output(&out);
    EmulatedFpu fpu(trace, FpuFault::none);
    // Register 1 is empty at the add, so the result is invalid and is stored as -32768. The status
    // traced as 14337 is 3801h: top 7 after one push, with the invalid bit set.
    run(fpu, "init; cw; ldcw 037F; free 0; ild 1; add 0 1; ist; sw; com 1; sub 1 0; wait; clex");
    EXPECT_EQ(out.str(),
              "{\"dev\":\"fpu\",\"op\":\"fninit\"}\n"
              "{\"dev\":\"fpu\",\"op\":\"fnstcw\",\"value\":895}\n"
              "{\"dev\":\"fpu\",\"op\":\"fldcw\",\"value\":895}\n"
              "{\"dev\":\"fpu\",\"op\":\"ffree\",\"i\":0}\n"
              "{\"dev\":\"fpu\",\"op\":\"fild\",\"value\":1}\n"
              "{\"dev\":\"fpu\",\"op\":\"fadd\",\"dst\":0,\"src\":1}\n"
              "{\"dev\":\"fpu\",\"op\":\"fist\",\"value\":-32768}\n"
              "{\"dev\":\"fpu\",\"op\":\"fnstsw\",\"value\":14337}\n"
              "{\"dev\":\"fpu\",\"op\":\"fcom\",\"i\":1}\n"
              "{\"dev\":\"fpu\",\"op\":\"fsub\",\"dst\":1,\"src\":0}\n"
              "{\"dev\":\"fpu\",\"op\":\"fwait\"}\n"
              "{\"dev\":\"fpu\",\"op\":\"fnclex\"}\n");
}

TEST(EmulatedFpu, AStoreThatStoresNothingSaysSo) {
    std::ostringstream out;
    Trace trace;
    trace.set_output(&out);
    EmulatedFpu fpu(trace, FpuFault::none);
    fpu.fldcw(0x037E);  // invalid operation unmasked
    int16_t target = 77;
    fpu.fist(target);  // empty register
    EXPECT_EQ(target, 77);
    EXPECT_NE(out.str().find("{\"dev\":\"fpu\",\"op\":\"fist\",\"stored\":0}\n"), std::string::npos);
    // No fninit and no push came before, so the top is still 0. Masking the top bits out of B881h
    // leaves 8081h: busy, error summary and invalid operation.
    EXPECT_EQ(fpu.status_word(), 0xB881 & ~0x3800);
}

// --- the socket as a machine builds it --------------------------------

testsupport::MachineOptions options(FpuKind kind, std::string fault = "") {
    testsupport::MachineOptions o;
    o.fpu = kind;
    o.fpu_fault = std::move(fault);
    o.c.reset();
    return o;
}

TEST(FpuSocket, EmptySocketReadsTheFloatingBus) {
    testsupport::TempMachine pc(options(FpuKind::none));
    machine::Machine m(pc.config());
    machine::Fpu& fpu = m.fpu();
    fpu.fninit();
    // A fitted chip would answer 0000h here and 037Fh for the control word. All ones even after
    // fninit is how a program can tell that nothing is there.
    EXPECT_EQ(fpu.fnstsw(), 0xFFFF);
    EXPECT_EQ(fpu.fnstcw(), 0xFFFF);
    fpu.fild(5);
    int16_t target = 9;
    fpu.fist(target);
    EXPECT_EQ(target, 9);
    fpu.fadd(0, 1);
    fpu.fcom(1);
    EXPECT_EQ(fpu.fnstsw(), 0xFFFF);
}

// The machine refuses it itself, whatever loaded the config.
TEST(FpuSocket, UnknownFaultIsRefusedNamingMachineToml) {
    testsupport::TempMachine pc(options(FpuKind::emulated));
    // Changed in a copy after the folder was made, so the bad name reaches the machine directly
    // and not through a file.
    machine::MachineConfig c = pc.config();
    c.fpu_fault = "sticky-bit";
    try {
        machine::Machine m(c);
        // Reached only when the constructor does not throw.
        FAIL() << "loaded";
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::bad_config);
        EXPECT_EQ(e.file, c.folder / "machine.toml");
        EXPECT_NE(e.fault.find("sticky-bit"), std::string::npos);
    }
}

TEST(FpuSocket, FaultOnlyOnTheEmulatedChip) {
    testsupport::TempMachine pc(options(FpuKind::emulated, "busy-stuck"));
    for (FpuKind kind : {FpuKind::host, FpuKind::none}) {
        machine::MachineConfig c = pc.config();
        c.fpu_kind = kind;
        EXPECT_THROW(machine::Machine m(c), machine::LoadError);
    }
    // The unchanged config, with the emulated kind, is accepted. The busy bit, 8000h, stays set
    // even right after fninit, so the fault did reach the chip.
    machine::Machine m(pc.config());
    m.fpu().fninit();
    EXPECT_EQ(m.fpu().fnstsw(), 0x8000);
}

TEST(FpuSocket, HostKindWhereTheHostHasAnX87) {
    testsupport::TempMachine pc(options(FpuKind::host));
    // The outcome depends on the computer running the tests: without an x87 the machine must
    // refuse this kind, and the rest cannot run.
    if (!machine::host_has_x87()) {
        EXPECT_THROW(machine::Machine m(pc.config()), machine::LoadError);
        return;
    }
    machine::Machine m(pc.config());
    m.fpu().fninit();
    m.fpu().fild(3);
    // One push moves the top from 0 to 7, which is 3800h, with no exception bits.
    EXPECT_EQ(m.fpu().fnstsw(), 0x3800);
}

}  // namespace
