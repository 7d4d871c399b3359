// Operation sequences for the coprocessor tests, written as text.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "machine/fpu.h"

namespace fpu_sequence {

using machine::Fpu;

// Runs a sequence written as "init; ild 1; add 0 1; ist; sw" and gives
// what it stored: "sw=3801 ist=8000" (ist=- when nothing was stored).
inline std::string run(Fpu& fpu, const std::string& program, uint16_t sw_mask = 0xFFFF) {
    std::istringstream in(program);
    std::string out, step;
    char text[32];
    auto put = [&](const char* s) {
        if (!out.empty()) out += ' ';
        out += s;
    };
    // A marker that shows whether fist wrote anything. A sequence must therefore not store 1234h
    // (4660) itself, as that would read as nothing stored.
    int16_t scratch = 0x1234;
    while (std::getline(in, step, ';')) {
        std::istringstream words(step);
        std::string op;
        words >> op;
        // Skips blank steps, such as the one after a closing semicolon.
        if (op.empty()) continue;
        int a = 0, b = 0;
        if (op == "init") fpu.fninit();
        else if (op == "clex") fpu.fnclex();
        else if (op == "wait") fpu.fwait();
        else if (op == "sw") {
            // The mask applies to this step alone. C7FFh, for example, hides the stack top and
            // turns 3801 into 0001.
            std::snprintf(text, sizeof text, "sw=%04X", unsigned(fpu.fnstsw() & sw_mask));
            put(text);
        } else if (op == "cw") {
            std::snprintf(text, sizeof text, "cw=%04X", unsigned(fpu.fnstcw()));
            put(text);
        } else if (op == "ldcw") {
            // Control words are written in hex and all other operands in decimal. words is made
            // anew for each step, so the hex setting does not reach the next one.
            words >> std::hex >> a;
            fpu.fldcw(uint16_t(a));
        } else if (op == "free") {
            words >> a;
            fpu.ffree(a);
        } else if (op == "ild") {
            words >> a;
            fpu.fild(int16_t(a));
        } else if (op == "ist") {
            int16_t before = scratch = 0x1234;
            fpu.fist(scratch);
            if (scratch == before) {
                put("ist=-");
            } else {
                std::snprintf(text, sizeof text, "ist=%04X", unsigned(uint16_t(scratch)));
                put(text);
            }
        } else if (op == "add" || op == "sub" || op == "mul" || op == "div") {
            // The first number is the destination register and the second the source: "sub 1 0"
            // changes register 1.
            words >> a >> b;
            if (op == "add") fpu.fadd(a, b);
            if (op == "sub") fpu.fsub(a, b);
            if (op == "mul") fpu.fmul(a, b);
            if (op == "div") fpu.fdiv(a, b);
        } else if (op == "com") {
            words >> a;
            fpu.fcom(a);
        } else {
            // Marks the test as failed but goes on with the next step, so the text returned still
            // covers the steps that were understood.
            ADD_FAILURE() << "unknown step " << op;
        }
    }
    return out;
}

}  // namespace fpu_sequence
