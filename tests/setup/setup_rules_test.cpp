// The checks and steps of the fields, as rules on plain values.
#include <gtest/gtest.h>

#include "setup/date_time_items.h"
#include "setup/form.h"
#include "setup/hardware_items.h"

using namespace setup;

namespace {
// The year is split as on the form: century 20 with year 0 is 2000.
struct DateCase { int month, day, century, year; bool valid; };
}  // namespace

TEST(SetupRules, DatesAcceptedAndRefused) {
    // The accepted range runs from 1900 to 2099, so centuries 18 and 21 are refused even with a
    // good day and month. February 29 of 1900 passes although the calendar has no such day,
    // because the leap year rule sees only the last two digits.
    const DateCase cases[] = {
        {2, 29, 19, 88, true},  {2, 29, 20, 0, true},   {2, 29, 19, 87, false}, {2, 30, 19, 88, false},
        {4, 31, 19, 87, false}, {4, 30, 19, 87, true},  {0, 15, 19, 87, false}, {13, 15, 19, 87, false},
        {12, 0, 19, 87, false}, {12, 31, 18, 99, false}, {1, 1, 21, 0, false},  {1, 1, 20, 99, true},
        {1, 1, 19, 0, true},    {12, 31, 20, 99, true}, {2, 29, 19, 0, true},   {6, 31, 19, 87, false},
        {9, 31, 19, 87, false}, {11, 31, 19, 87, false}, {11, 30, 19, 87, true}, {1, 31, 19, 87, true},
        {3, 31, 19, 87, true},  {5, 31, 19, 87, true},  {7, 31, 19, 87, true},  {8, 31, 19, 87, true},
        {10, 31, 19, 87, true}, {12, 32, 19, 87, false}, {2, 28, 19, 87, true},  {12, 25, 19, 87, true},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(date_valid(int16_t(c.month), int16_t(c.day), int16_t(c.century), int16_t(c.year)), c.valid)
            << c.month << ":" << c.day << ":" << c.century << c.year;
    }
}

// The century is not passed at all, so the year alone decides on February 29: 88 divides by 4, 87
// does not.
TEST(SetupRules, DayOfMonthUsesTheTwoDigitYear) {
    EXPECT_TRUE(check_day_of_month(2, 29, 0));   // 1900 counts as a leap year
    EXPECT_TRUE(check_day_of_month(2, 29, 88));
    EXPECT_FALSE(check_day_of_month(2, 29, 87));
    EXPECT_FALSE(check_day_of_month(2, 30, 88));
    EXPECT_TRUE(check_day_of_month(2, 28, 87));
    EXPECT_FALSE(check_day_of_month(4, 31, 88));
    EXPECT_TRUE(check_day_of_month(12, 31, 87));
}

TEST(SetupRules, TimesAcceptedAndRefused) {
    struct Case { int h, m, s; bool valid; };
    // The first element names Case so that the bare braces after it are read as the same type.
    // Negative parts must be refused as well as those that are too large.
    for (Case c : {Case{0, 0, 0, true}, {23, 59, 59, true}, {24, 0, 0, false}, {12, 60, 0, false},
                   {12, 0, 60, false}, {-1, 0, 0, false}, {12, -16, 0, false}, {9, 5, 0, true}}) {
        EXPECT_EQ(time_valid(int16_t(c.h), int16_t(c.m), int16_t(c.s)), c.valid) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST(SetupRules, DigitColumnsSkipTheColonsAndStopOnTheLast) {
    // Each column must lead to the next entry. 13 and 16 are missing because the colons stand
    // there, and the last column is repeated because a digit typed on it leaves the cursor in
    // place.
    const uint8_t date_path[] = {11, 12, 14, 15, 17, 18, 19, 20, 20};
    for (int i = 0; i + 1 < 9; ++i) EXPECT_EQ(column_after_digit(date_path[i], 20), date_path[i + 1]);
    // The time ends on 18, so the last column is passed in as the second argument.
    const uint8_t time_path[] = {11, 12, 14, 15, 17, 18, 18};
    for (int i = 0; i + 1 < 7; ++i) EXPECT_EQ(column_after_digit(time_path[i], 18), time_path[i + 1]);

    // Backspace goes the same way in reverse: it stays on the first column and jumps from 14 to 12
    // over the colon.
    EXPECT_EQ(column_after_backspace(11), 11);
    EXPECT_EQ(column_after_backspace(12), 11);
    EXPECT_EQ(column_after_backspace(14), 12);
    EXPECT_EQ(column_after_backspace(17), 15);
    EXPECT_EQ(column_after_backspace(20), 19);
}

TEST(SetupRules, DiskTypeCheck) {
    struct Case { char first, second; int max; bool valid; };
    // The two characters are read as a number from 1 to the maximum. A leading zero is allowed, so
    // "01" is type 1, but "0" and "00" are not types. Asterisks pass without being read as a
    // number.
    for (Case c : {Case{'4', '7', 47, true}, {'4', '7', 15, false}, {'0', ' ', 47, false}, {'5', ' ', 15, true},
                   {'1', '2', 15, true},  {'1', '5', 15, true},  {'1', '6', 15, false}, {'*', '*', 15, true},
                   {' ', ' ', 47, false}, {'9', ' ', 15, true},  {'0', '0', 47, false}, {'0', '1', 47, true},
                   {'4', '8', 47, false}}) {
        EXPECT_EQ(disk_type_valid(uint8_t(c.first), uint8_t(c.second), uint8_t(c.max)), c.valid)
            << c.first << c.second << " max " << c.max;
    }
}

// Both limits must hold without wrapping in 16 bits: 10 less 64 gives 0, and 65535 plus 64 would
// come round to 63. Going down applies no upper limit, so 65535 becomes 65471.
TEST(SetupRules, ExtendedMemorySteps) {
    EXPECT_EQ(ext_memory_plus(512), 576);
    EXPECT_EQ(ext_memory_minus(512), 448);
    EXPECT_EQ(ext_memory_plus(15360), 15360);
    EXPECT_EQ(ext_memory_plus(15300), 15360);
    EXPECT_EQ(ext_memory_minus(0), 0);
    EXPECT_EQ(ext_memory_minus(10), 0);
    // A stored size above the limit steps up to the limit, not around 64K.
    EXPECT_EQ(ext_memory_plus(65535), 15360);
    EXPECT_EQ(ext_memory_minus(65535), 65471);
}

TEST(SetupRules, TypedExtendedMemory) {
    struct Case { uint32_t kb; bool valid; };
    // 65472 is 1023 times 64 and still fits 16 bits, so only the limit refuses it. 65600 and
    // 131136 would both look like 64 if cut to 16 bits.
    for (Case c : {Case{384, true}, {100, false}, {15360, true}, {15424, false}, {0, true}, {64, true},
                   {65472, false}, {65600, false}, {131136, false}}) {
        EXPECT_EQ(typed_ext_memory_valid(c.kb), c.valid) << c.kb;
    }
    uint32_t n = 0;
    // Each digit multiplies the number by ten and adds itself: 1, 15, 153, 1536, 15360.
    for (uint8_t d : {1, 5, 3, 6, 0}) n = with_digit(n, d);
    EXPECT_EQ(n, 15360);
    n = 0;
    for (uint8_t d : {6, 5, 6, 0, 0}) n = with_digit(n, d);
    EXPECT_EQ(n, 65600u);  // kept beyond 16 bits, so it is refused
    n = 9999999;
    EXPECT_EQ(with_digit(n, 9), 9999999u);  // an eighth digit does not fit the field
}

// The limit changes exactly at 32h. FFh has to count as a large value; compared as a signed byte
// it would fall below 32h and give 15.
TEST(SetupRules, RomByteDecidesTheHighestDiskType) {
    EXPECT_EQ(max_disk_type_of_rom_byte(0x31), 15);
    EXPECT_EQ(max_disk_type_of_rom_byte(0x00), 15);
    EXPECT_EQ(max_disk_type_of_rom_byte(0x32), 47);
    EXPECT_EQ(max_disk_type_of_rom_byte(0x33), 47);
    EXPECT_EQ(max_disk_type_of_rom_byte(0xFF), 47);
}
