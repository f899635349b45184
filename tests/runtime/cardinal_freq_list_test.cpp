// The list of (value, frequency) pairs kept in value order.

#include "runtime/cardinal_freq_list.h"

#include <gtest/gtest.h>

TEST(CardinalAndFreqList, CountsEachValueOnceInValueOrder)
{
    TCardinalAndFreqList list;
    for (const std::uint32_t v : {7u, 3u, 0xFFFFFFF0u, 3u, 7u, 3u, 1u})
        list.AddOne(v);
    list.AddOne(1, 5);
    ASSERT_EQ(list.Count(), 4);
    const std::uint32_t values[] = {1, 3, 7, 0xFFFFFFF0u};
    const std::int32_t freqs[] = {6, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Cardinal(i), values[i]);
        EXPECT_EQ(list.Freq(i), freqs[i]);
        EXPECT_EQ(list.IndexOf(values[i]), i);
    }
    EXPECT_EQ(list.IndexOf(2), -1);
    EXPECT_EQ(list.IndexOf(0xFFFFFFFFu), -1);

    EXPECT_EQ(list.RemoveIf([](const TCardinalAndFreq &p) { return p.freq < 3; }), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Contains(1));
    EXPECT_TRUE(list.Contains(3));
    EXPECT_FALSE(list.Contains(7));
}
