/*
 * Puts the coprocessor through ten sums and comparisons, among them an empty register, 1 / 0 and 0
 * / 0, and judges each by the status word. With the exceptions masked, a working unit leaves the
 * error summary bit clear. Results pass between tests in run_state, so the order matters: test 1
 * leaves underflow_result for 3 and 4, and test 5 leaves divide_result for 6, 7, 8 and 10.
 */
#include "coprotest/arith_tests.h"

#include "coprotest/run_state.h"
#include "platform/fpu.h"

namespace coprotest {

using conlib::Flag;
using namespace platform;

namespace {

constexpr uint16_t all_exceptions = 0x003F;
constexpr uint16_t error_summary = 0x0080;
constexpr uint16_t stack_top_low = 0x0800;  // bit 11
constexpr uint16_t c3_c2_c0 = 0x4500;

// The unit has finished (and stored) before the program goes on.
void store_status() {
    run_state.status_store = fnstsw();
    fwait();
}

void push(int16_t& operand) {
    fild(operand);
    // The unit must have read the operand before the processor reuses it: test 5 pushes 0 and then
    // 1 through the same scratch_int.
    fwait();
}

// "operand = value, FILD it".
void push(int16_t& operand, int16_t value) {
    operand = value;
    push(operand);
}

void store(int16_t& target) {
    fist(target);
    fwait();
}

Flag fails_if(bool failed) { return failed ? Flag::set : Flag::clear; }
Flag error_summary_set() { return fails_if(run_state.status_store & error_summary); }
// All three bits together mean the operands could not be compared; equal operands set C3 alone
// (4000h), which passes.
Flag unordered() { return fails_if((run_state.status_store & c3_c2_c0) == c3_c2_c0); }

void prepare(bool clear_first) {
    if (clear_first) {
        fnclex();
        fwait();
    }
    fninit();
    fwait();
    run_state.control_store = fnstcw();
    fwait();
    // Sets the six mask bits and keeps the precision and rounding that FNINIT chose.
    run_state.control_store |= all_exceptions;
    fldcw(run_state.control_store);
    fwait();
}

// Stack underflow: 1 plus an empty register.
void add_to_empty() {
    ffree(0);
    fwait();
    push(run_state.scratch_int, 1);
    fadd(0, 1);
    fwait();
    // The masked underflow leaves a NaN, which FIST stores as 8000h (-32768).
    store(run_state.scratch_int);
}

Flag test_1() {
    add_to_empty();
    run_state.underflow_result = run_state.scratch_int;
    store_status();
    return error_summary_set();
}

Flag test_2() {
    add_to_empty();
    store_status();
    return error_summary_set();
}

// Two pushes from an initialised unit leave the stack top at 6.
Flag test_3() {
    push(run_state.underflow_result);
    push(run_state.scratch_int, 1);
    fadd(0, 1);
    fwait();
    // Taken before the stores, so it shows the stack as the addition left it. Top 6 is 110b in
    // bits 13-11, so bit 11 is clear.
    store_status();
    store(run_state.scratch_int);
    store(run_state.scratch_int);
    return fails_if(run_state.status_store & stack_top_low);
}

Flag test_4() {
    push(run_state.underflow_result);
    push(run_state.scratch_int, 1);
    fcom(1);
    fwait();
    store(run_state.scratch_int);
    store(run_state.scratch_int);
    store_status();
    return unordered();
}

// 1 / 0: zero divide, then an infinity stored as integers.
Flag test_5() {
    push(run_state.scratch_int, 0);
    push(run_state.scratch_int, 1);
    fdiv(0, 1);
    fwait();
    store(run_state.scratch_int);
    store(run_state.scratch_int2);
    // An infinity does not fit an integer and is stored as 8000h, so the later tests load an
    // ordinary -32768.
    run_state.divide_result = run_state.scratch_int;
    store_status();
    return error_summary_set();
}

// Tests 6 and 7: divide_result with itself, ST(0) op ST(0).
Flag on_itself(void (*op)(int, int)) {
    push(run_state.divide_result);
    op(0, 0);
    fwait();
    store(run_state.scratch_int);
    store_status();
    return error_summary_set();
}

Flag test_6() { return on_itself(fadd); }
Flag test_7() { return on_itself(fsub); }

Flag test_8() {
    push(run_state.divide_result);
    push(run_state.scratch_int, 0);
    fmul(0, 1);
    fwait();
    store(run_state.scratch_int);
    store(run_state.scratch_int);
    store_status();
    return error_summary_set();
}

// 0 / 0: invalid operation.
Flag test_9() {
    push(run_state.scratch_int, 0);
    // scratch_int still holds the 0 of the line before.
    push(run_state.scratch_int);
    fdiv(0, 1);
    fwait();
    store_status();
    store(run_state.scratch_int);
    store(run_state.scratch_int);
    return error_summary_set();
}

Flag test_10() {
    push(run_state.divide_result);
    push(run_state.scratch_int2, 0);
    fcom(1);
    fwait();
    store_status();
    return unordered();
}

using Test = Flag (*)();
constexpr Test tests[10] = {test_1, test_2, test_3, test_4, test_5, test_6, test_7, test_8, test_9, test_10};

}  // namespace

Flag run_tests() {
    for (int i = 0; i < 10; ++i) {
        // Each test starts on an empty register stack; only run_state carries over.
        prepare(i > 0);
        if (tests[i]() == Flag::set) return Flag::set;
    }
    return Flag::clear;
}

}  // namespace coprotest
