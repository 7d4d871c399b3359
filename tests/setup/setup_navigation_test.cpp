// The keys that end a field and where each of them leads.
#include <gtest/gtest.h>

#include "setup/navigation.h"
#include "tests/setup/setup_scenario.h"

using namespace setup;

// The letters are the scan codes of the arrow keys: H up, P down, K left, M right. Lower-case
// letters must not match them.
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
    // The order matches the columns of navigation_table: Up, Down, Left, Right, Enter. Result 1,
    // for Esc, has no column there.
    const int16_t results[5] = {6, 7, 8, 9, 0};
    for (int16_t from = 1; from <= 10; ++from)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(next_field(from, results[k]), setup_test::navigation_table[from][k]) << "from " << from << " result " << results[k];
}
