// The list of (value, frequency) pairs kept in value order.

#include "runtime/cardinal_freq_list.h"

#include <gtest/gtest.h>
#include <memory>
#include <memory_resource>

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

TEST(CardinalAndFreqList, AListKeepsItsRoomAliveAndACopyTakesTheHeap)
{
    // A room that counts what it gives out.
    struct Room final : std::pmr::memory_resource
    {
        int given = 0;
        void *do_allocate(std::size_t bytes, std::size_t alignment) override
        {
            ++given;
            return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        }
        void do_deallocate(void *p, std::size_t bytes, std::size_t alignment) override
        {
            std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
        }
        bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override
        {
            return this == &other;
        }
    };
    auto room = std::make_shared<Room>();
    Room *const seen = room.get();
    TCardinalAndFreqList list(room);
    room.reset();
    list.Reserve(2);
    list.Append(4, 2);
    list.Append(9, 1);
    EXPECT_EQ(seen->given, 1);
    EXPECT_EQ(list.IndexOf(9), 1);

    TCardinalAndFreqList moved(std::move(list));
    const TCardinalAndFreqList copy = moved;
    list = TCardinalAndFreqList(); // the moved-from list is still usable
    moved.AddOne(1);               // the room lives on in the moved list
    EXPECT_EQ(moved.Items().get_allocator().resource(), seen);
    EXPECT_NE(copy.Items().get_allocator().resource(), seen);
    EXPECT_EQ(moved.Count(), 3);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Freq(0), 2);
}
