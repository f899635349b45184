// The list of counters by value.

#include "runtime/multi_longint_list.h"

#include <gtest/gtest.h>
#include <limits>

TEST(MultiLongintList, CountsEachValueAndSortsByCountKeepingTiesInOrder)
{
    TMultiLongintList list;
    EXPECT_EQ(list.Add(7), 0);
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Add(7), 0); // an existing value keeps its counter
    // IncOne enters a value it has not met, here 9 and 4, while Add alone counts nothing: 7 was
    // added twice and still ends at 1, from its single increment.
    for (const std::int32_t v : {3, 9, 3, 7, 9, 9, 4})
        list.IncOne(v);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.CountOf(7), 1);
    EXPECT_EQ(list.CountOf(3), 2);
    EXPECT_EQ(list.CountOf(9), 3);
    EXPECT_EQ(list.CountOf(5), 0);
    EXPECT_EQ(list.IndexOf(5), -1);

    list.SortByCountDescending();
    // The counts are 3, 2, 1 and 1. The values 7 and 4 tie, and 7 stays first because it was
    // entered first.
    const std::int32_t values[] = {9, 3, 7, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.At(i).value, values[i]) << i;
    // The index follows the new order.
    EXPECT_EQ(list.IndexOf(4), 3);
    EXPECT_EQ(list.IncOne(4), 3);
    EXPECT_EQ(list.CountOf(4), 2);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.CountOf(9), 0);
}
