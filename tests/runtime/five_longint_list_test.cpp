// The list of five-integer records.

#include "runtime/five_longint_list.h"

#include <gtest/gtest.h>

TEST(FiveLongintList, SortsOnOneFieldKeepingTiesInOrderAndTruncates)
{
    T5LongintList list;
    // Add returns the index of the new record, counted from 0.
    EXPECT_EQ(list.Add({5, 1, 0, 0, 0}), 0);
    list.Add({9, 2, 0, 0, 0});
    list.Add({5, 3, 0, 0, 0});
    list.Add({7, 4, 0, 0, 0});
    EXPECT_EQ(list.IndexOfValue(1, 3), 2);
    EXPECT_EQ(list.IndexOfValue(1, 8), -1);

    // The second field numbers the records in the order they were added, so its sequence shows
    // where a sort moved each one.
    auto second = [&list] {
        std::vector<std::int32_t> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.Value(i, 1));
        return out;
    };
    // True sorts downwards: 9, 7, 5, 5. The two fives stay in the order 1, 3 in both directions.
    list.SortOnField(0, true);
    EXPECT_EQ(second(), (std::vector<std::int32_t>{2, 4, 1, 3}));
    list.SortOnField(0, false);
    EXPECT_EQ(second(), (std::vector<std::int32_t>{1, 3, 4, 2}));

    list.SetValue(0, 4, -999999);
    EXPECT_EQ(list.At(0)[4], -999999);
    // A length above the count or below 0 changes nothing; only 0 empties the list.
    list.Truncate(10);
    EXPECT_EQ(list.Count(), 4);
    list.Truncate(-1);
    EXPECT_EQ(list.Count(), 4);
    list.Truncate(2);
    EXPECT_EQ(second(), (std::vector<std::int32_t>{1, 3}));
    list.Truncate(0);
    EXPECT_EQ(list.Count(), 0);
}
