// The emulated 80287 against the host's x87 unit: the same operation
// sequences give the same status words and the same stored integers.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>

#include "machine/fpu.h"
#include "machine/fpu_emulated.h"
#include "machine/fpu_host.h"
#include "machine/trace.h"
#include "tests/machine/fpu_sequence.h"

namespace {

using machine::EmulatedFpu;
using machine::Fpu;
using machine::FpuFault;
using machine::Trace;
using fpu_sequence::run;

// Bits only later units set: the stack fault (6) and C1 (9), which they
// use for the stack fault's direction and the rounding direction; the
// 80287 leaves C1 alone.
constexpr uint16_t later_unit_bits = 0x0240;

// The preparation before each test of the coprocessor check: exceptions
// masked by OR 3Fh on the control word FNINIT leaves.
const std::string prep = "clex; init; ldcw 037F; ";

struct Case {
    const char* name;
    std::string program;
    const char* expected;  // as the 80287 answers; nullptr: host and emulated agree
};

// The ten tests as the coprocessor check runs them (divide_result and
// underflow_result are 8000h, what tests 5 and 1 store on a sound unit).
const Case check_tests[] = {
    {"test1_stack_underflow", "init; ldcw 037F; free 0; ild 1; add 0 1; ist; sw", "ist=8000 sw=3801"},
    {"test2_again", prep + "free 0; ild 1; add 0 1; ist; sw", "ist=8000 sw=3801"},
    {"test3_stack_top_6", prep + "ild -32768; ild 1; add 0 1; sw; ist; ist", "sw=3000 ist=8001 ist=8001"},
    {"test4_compare_greater", prep + "ild -32768; ild 1; com 1; ist; ist; sw", "ist=0001 ist=0001 sw=3000"},
    {"test5_zero_divide", prep + "ild 0; ild 1; div 0 1; ist; ist; sw", "ist=8000 ist=8000 sw=3005"},
    {"test6_out_of_range", prep + "ild -32768; add 0 0; ist; sw", "ist=8000 sw=3801"},
    {"test7_difference_zero", prep + "ild -32768; sub 0 0; ist; sw", "ist=0000 sw=3800"},
    {"test8_product_zero", prep + "ild -32768; ild 0; mul 0 1; ist; ist; sw", "ist=0000 ist=0000 sw=3000"},
    {"test9_zero_by_zero", prep + "ild 0; ild 0; div 0 1; sw; ist; ist", "sw=3001 ist=8000 ist=8000"},
    {"test10_compare_zero", prep + "ild -32768; ild 0; com 1; sw", "sw=3000"},
};

const Case sequences[] = {
    {"after_init", "init; sw; cw", "sw=0000 cw=037F"},
    {"compare_less_equal", "init; ild 5; ild 3; com 1; sw; ild 3; com 1; sw", "sw=3100 sw=6800"},
    {"compare_empty", "init; ild 3; com 1; sw", "sw=7D01"},
    {"compare_indefinite", "init; ild 0; ild 0; div 0 1; ild 1; com 1; sw", "sw=6D01"},
    {"stack_overflow", "init; ild 1; ild 2; ild 3; ild 4; ild 5; ild 6; ild 7; ild 8; sw; ild 9; sw; ist",
     "sw=0000 sw=3801 ist=8000"},
    {"ffree_then_push", "init; ild 1; free 0; ild 2; ist; sw", "ist=0002 sw=3000"},
    {"sub_and_div_to_sti", "init; ild 10; ild 4; sub 1 0; free 0; add 0 0; ist", nullptr},
    {"sub_to_st0", "init; ild 10; ild 4; sub 0 1; ist", "ist=FFFA"},
    {"div_to_sti", "init; ild 10; ild 4; div 1 0; ild 0; add 0 2; ist", nullptr},
    {"round_nearest_even", "init; ild 5; ild 2; div 1 0; ild 0; add 0 2; ist; sw", nullptr},
    {"round_modes", "init; ild 7; ild -2; div 0 1; ist; ldcw 077F; ist; ldcw 0B7F; ist; ldcw 0F7F; ist; sw",
     nullptr},
    {"precision_24_bits", "init; ldcw 007F; ild 1; ild 3; div 0 1; ild 3; mul 0 1; ist; sw", nullptr},
    {"precision_53_bits", "init; ldcw 027F; ild 1; ild 3; div 0 1; ild 3; mul 0 1; ist; sw", nullptr},
    {"precision_64_bits", "init; ild 1; ild 3; div 0 1; ild 3; mul 0 1; ist; sw", nullptr},
    {"thirds_sum", "init; ild 1; ild 3; div 1 0; free 0; ild 0; add 0 1; add 0 1; add 0 1; ist; sw", nullptr},
    {"big_products", "init; ild 32767; ild 32767; mul 0 1; mul 0 1; mul 0 1; mul 0 1; ild 32767; div 1 0; "
                     "div 1 0; div 1 0; div 1 0; free 0; ist; sw",
     nullptr},
    {"negative_zero_product", "init; ild -3; ild 0; mul 0 1; com 1; sw; ist", "sw=3000 ist=0000"},
    {"fist_half_values", "init; ild 3; ild 2; div 1 0; ild -5; ild 2; div 1 0; free 0; ist; free 0; free 1; ist",
     nullptr},
    {"clex_keeps_codes_and_top", "init; ild 2; ild 1; com 1; ild 0; ild 0; div 0 1; clex; sw", "sw=2100"},
    {"unmasked_invalid_stores_nothing", "init; ldcw 037E; ild 1; add 0 1; sw; ist; clex; sw; ist",
     "sw=B881 ist=0001 sw=3800 ist=0001"},
    {"unmasked_pending_then_more_work", "init; ldcw 037E; ild 1; add 0 1; ild 2; add 0 1; ist; sw; wait; sw",
     "ist=0003 sw=B081 sw=B081"},
    {"unmask_pending_flag", "init; ild 1; add 0 1; sw; ldcw 037E; sw; ldcw 037F; clex; sw", nullptr},
    {"unmasked_zero_divide", "init; ldcw 037B; ild 0; ild 1; div 0 1; sw; ist", "sw=B084 ist=0001"},
    {"unmasked_precision_stores", "init; ldcw 035F; ild 1; ild 3; div 1 0; free 0; ist; sw", nullptr},
    {"affine_infinity_compare", "init; ldcw 137F; ild 0; ild 1; div 0 1; ild 5; com 1; sw", "sw=2904"},
    {"affine_infinity_sum", "init; ldcw 137F; ild 0; ild 1; div 0 1; add 0 0; ist; sw", "ist=8000 sw=3005"},
    // Every waiting operation with an unmasked exception pending: the host
    // unit would trap without the flags held aside.
    {"pending_then_ldcw", "init; ldcw 037E; ild 1; add 0 1; ldcw 037F; sw; clex; sw", nullptr},
    {"pending_then_free", "init; ldcw 037E; ild 1; add 0 1; free 0; sw; wait; sw", nullptr},
    {"pending_then_sub", "init; ldcw 037E; ild 1; add 0 1; ild 4; sub 0 1; ist; sw", nullptr},
    {"pending_then_mul", "init; ldcw 037E; ild 1; add 0 1; ild 4; mul 0 1; ist; sw", nullptr},
    {"pending_then_div", "init; ldcw 037E; ild 1; add 0 1; ild 4; div 1 0; free 0; ist; sw", nullptr},
    {"pending_then_com", "init; ldcw 037E; ild 1; add 0 1; ild 4; com 1; sw", nullptr},
    {"pending_then_init", "init; ldcw 037E; ild 1; add 0 1; init; sw; cw; ild 2; ist", "sw=0000 cw=037F ist=0002"},
};

class FpuUnits : public ::testing::TestWithParam<Case> {};

std::string on_emulated(const std::string& program, uint16_t mask = 0xFFFF) {
    Trace trace;
    EmulatedFpu fpu(trace, FpuFault::none);
    return run(fpu, program, mask);
}

TEST_P(FpuUnits, EmulatedAndHostAgree) {
    const Case& c = GetParam();
    std::string emulated = on_emulated(c.program);
    if (c.expected) {
        EXPECT_EQ(emulated, c.expected);
    }
    if (!machine::host_has_x87()) GTEST_SKIP() << "no x87 unit on this host";
    Trace trace;
    auto host = machine::make_host_fpu(trace);
    ASSERT_TRUE(host);
    EXPECT_EQ(run(*host, c.program, uint16_t(~later_unit_bits)), on_emulated(c.program, uint16_t(~later_unit_bits)));
}

// The host's own x87 state (rounding, flags) and the unit's state keep
// apart: compiled code between two operations disturbs neither.
TEST(HostFpu, KeepsItsStateApartFromTheHosts) {
    if (!machine::host_has_x87()) GTEST_SKIP() << "no x87 unit on this host";
    Trace trace;
    auto unit = machine::make_host_fpu(trace);
    ASSERT_TRUE(unit);
    std::fesetround(FE_DOWNWARD);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(run(*unit, "init; ldcw 0F7E; ild 3; ild 5; div 0 1; ild 0; ild 0; div 0 1"), "");
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    // The host computes with its own rounding and raises its own flags.
    volatile long double one = 1, three = 3, zero = 0;
    volatile long double third = one / three;
    volatile long double inf = one / zero;
    EXPECT_LT(double(third * three), 1.0);
    EXPECT_TRUE(std::isinf(double(inf)));
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
    // The unit kept its stack (0, 0, 5/3, 3), its chop rounding and its
    // pending invalid operation.
    EXPECT_EQ(run(*unit, "sw; clex; add 0 2; ist; ldcw 037F; ist; sw", uint16_t(~later_unit_bits)),
              "sw=A0A1 ist=0001 ist=0002 sw=2020");
}

INSTANTIATE_TEST_SUITE_P(CheckTests, FpuUnits, ::testing::ValuesIn(check_tests),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Sequences, FpuUnits, ::testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
