/*
 * Checks that read_run_number gathers the decimal digits of a tail into a 16-bit number and stops
 * at a NUL.
 */
#include <gtest/gtest.h>

#include "coprotest/run_number.h"

namespace {

struct Tail {
    const char* text;
    uint16_t number;
};

TEST(RunNumber, EveryDigitOfTheTailInOrderModulo65536) {
    // 123456 less 65536 is 57920.
    const Tail table[] = {
        {"", 0},          {"3", 3},         {" 3", 3},        {"16384", 16384}, {"16386", 16386},
        {"2x3", 23},      {"1 0", 10},      {"abc", 0},       {"65535", 65535}, {"65536", 0},
        {"65537", 1},     {"123456", 57920}, {"-5", 5},       {"1\r2", 1},      {"/passes=4", 4},
    };
    for (const Tail& t : table) EXPECT_EQ(coprotest::read_run_number(t.text), t.number) << '"' << t.text << '"';
}

TEST(RunNumber, EndsAtNul) {
    // Were the NUL skipped like a letter, this would give 42.
    const char tail[] = {'4', '\0', '2'};
    EXPECT_EQ(coprotest::read_run_number(std::string_view(tail, 3)), 4);
}

}  // namespace
