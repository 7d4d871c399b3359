// The keys that end a field and where each of them leads.
#include <gtest/gtest.h>

#include "setup/navigation.h"

using namespace setup;

TEST(SetupNavigation, KeysThatEndAField) {
    EXPECT_EQ(field_result_of_key(0x0D), 0);
    EXPECT_EQ(field_result_of_key(0x1B), 1);
    EXPECT_EQ(field_result_of_key('H'), 6);
    EXPECT_EQ(field_result_of_key('P'), 7);
    EXPECT_EQ(field_result_of_key('K'), 8);
    EXPECT_EQ(field_result_of_key('M'), 9);
    for (uint8_t key : {0x00, 0x08, 0x20, int('h'), int('p'), int('*'), int('1'), int('+')})
        EXPECT_EQ(field_result_of_key(key), std::nullopt) << int(key);
}

TEST(SetupNavigation, EveryFieldByEveryKey) {
    // From: Up, Down, Left, Right, Enter.
    const int16_t table[11][5] = {
        {},
        {10, 2, 1, 1, 2},
        {1, 3, 2, 2, 3},
        {2, 5, 3, 4, 4},
        {2, 6, 3, 4, 5},
        {3, 7, 5, 6, 6},
        {4, 7, 5, 6, 7},
        {5, 8, 7, 7, 8},
        {7, 9, 8, 8, 9},
        {8, 10, 9, 9, 10},
        {9, 1, 10, 10, 1},
    };
    const int16_t results[5] = {6, 7, 8, 9, 0};
    for (int16_t from = 1; from <= 10; ++from)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(next_field(from, results[k]), table[from][k]) << "from " << from << " result " << results[k];
}
