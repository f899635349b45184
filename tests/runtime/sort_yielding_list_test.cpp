/*
 * Checks the list's sort against std::stable_sort on random items with one to three sort levels,
 * each with its own key and direction. The list asks the derived class for the levels and
 * directions, hands it a base item for a level and has other items compared with that base. Items
 * carry their input position, so comparing positions afterwards shows both the order and the
 * stability. Two more tests sort part of a list with an empty place, and long inputs that are
 * already ordered or reversed.
 */
#include "runtime/lists/sort_yielding_list.h"

#include <QString>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

struct Item
{
    int a;
    QString b;
    int c;
    // Position in the input. No key looks at it, so it tells equal items apart.
    int id;
};

// Three keys: level l sorts by key keys[l] (0: a, 1: b, 2: c).
class ItemList final : public T3SortYieldingList<Item>
{
public:
    int levels = 1;
    std::array<int, 3> keys{0, 1, 2};
    std::array<bool, 3> ascending{true, true, true};

    int SortLevelsInUse() const override { return levels; }
    bool SortLevelAscending(int level) const override { return ascending[size_t(level)]; }
    // Keeps the address, not a copy, so the item must stay alive while it serves as base. The
    // pointers start as null, so this has to come before CompareWithBase for the same level.
    void SetBase(const Item &item, int level) override { m_base[size_t(level)] = &item; }
    // The sign is that of ascending order. The direction is reported by SortLevelAscending and
    // must not be applied here as well.
    int CompareWithBase(const Item &item, int level) const override
    {
        return compareKey(item, *m_base[size_t(level)], keys[size_t(level)]);
    }

    // Shared with the reference sort, so both sides use one ordering. Only the sign counts, as
    // QString::compare may return values other than -1 and 1.
    static int compareKey(const Item &x, const Item &y, int key)
    {
        switch (key) {
        case 0:
            return x.a < y.a ? -1 : (x.a > y.a ? 1 : 0);
        case 1:
            return x.b.compare(y.b);
        default:
            return x.c < y.c ? -1 : (x.c > y.c ? 1 : 0);
        }
    }

private:
    std::array<const Item *, 3> m_base{};
};

struct SortCase
{
    const char *name;
    int size;
    int spread; // distinct values per key: small spreads make many ties
    int levels;
    std::array<int, 3> keys;
    std::array<bool, 3> ascending;
};

class SortAgainstStableSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(SortAgainstStableSort, AgreesWithTheReference)
{
    const SortCase &c = GetParam();
    std::mt19937 rng(1234u + unsigned(c.size));
    std::uniform_int_distribution<int> pick(0, c.spread - 1);
    std::vector<Item> items;
    // Braces fix the order of the draws as a, b, c, so the items do not depend on the compiler's
    // choice.
    for (int i = 0; i < c.size; ++i)
        items.push_back(Item{pick(rng), QString(QChar(u'a' + pick(rng) % 26)), pick(rng), i});

    ItemList list;
    list.levels = c.levels;
    list.keys = c.keys;
    list.ascending = c.ascending;
    for (const Item &it : items)
        list.AddItem(std::make_unique<Item>(it));
    // For the empty case this is the range 0 to -1, which must do nothing.
    list.SortItems(0, list.Count() - 1);

    std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) {
        for (int l = 0; l < c.levels; ++l) {
            // The first level that differs decides. Items equal on all levels give false both
            // ways, which leaves them in input order.
            int r = ItemList::compareKey(x, y, c.keys[size_t(l)]);
            if (!c.ascending[size_t(l)])
                r = -r;
            if (r != 0)
                return r < 0;
        }
        return false;
    });
    ASSERT_EQ(list.Count(), int(items.size()));
    // With all keys equal the ids must come out as 0, 1, 2 and so on; comparing keys would miss
    // swapped ties.
    for (int i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.Get(i)->id, items[size_t(i)].id) << "at " << i;
}

// In three_levels each key has 3 values, so 5000 items share at most 27 combinations and many tie
// on all levels.
const SortCase kSortCases[] = {
    {"empty", 0, 3, 1, {0, 1, 2}, {true, true, true}},
    {"one", 1, 3, 1, {0, 1, 2}, {true, true, true}},
    {"all_equal", 500, 1, 3, {0, 1, 2}, {true, false, true}},
    {"one_level_many_ties", 2000, 5, 1, {0, 1, 2}, {true, true, true}},
    {"one_level_descending", 2000, 7, 1, {2, 1, 0}, {false, true, true}},
    {"two_levels_mixed", 3000, 4, 2, {1, 0, 2}, {true, false, true}},
    {"three_levels", 5000, 3, 3, {0, 2, 1}, {false, true, false}},
    {"distinct_keys", 4000, 100000, 1, {0, 1, 2}, {true, true, true}},
    {"small_odd", 13, 2, 2, {2, 0, 1}, {false, false, true}},
};

INSTANTIATE_TEST_SUITE_P(SortYieldingList, SortAgainstStableSort, ::testing::ValuesIn(kSortCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(SortYieldingList, SortsAPartAndMovesEmptyPlacesToTheEnd)
{
    ItemList list;
    const int values[] = {5, 4, 3, 2, 1, 0};
    for (int v : values)
        list.AddItem(std::make_unique<Item>(Item{v, QString(), 0, v}));
    // Leaves 5 4 - 2 1 0. Sorting places 1 to 4 gives 1 2 4 and then the empty place, while 5 and
    // 0 stay outside the range.
    list.Put(2, nullptr);
    list.SortItems(1, 4);
    EXPECT_EQ(list.Get(0)->a, 5);
    EXPECT_EQ(list.Get(1)->a, 1);
    EXPECT_EQ(list.Get(2)->a, 2);
    EXPECT_EQ(list.Get(3)->a, 4);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Get(5)->a, 0);
    // Closes the gap, so index 5 is now past the end.
    list.Pack();
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(5), nullptr);
}

TEST(SortYieldingList, SortedAndReverseSortedInputsStayFast)
{
    // A sorted or reversed list of 200,000 must not degrade to quadratic time.
    for (bool reversed : {false, true}) {
        ItemList list;
        for (int i = 0; i < 200000; ++i)
            list.AddItem(std::make_unique<Item>(Item{reversed ? -i : i, QString(), 0, i}));
        list.SortItems(0, list.Count() - 1);
        for (int i = 1; i < list.Count(); ++i)
            ASSERT_LE(list.Get(i - 1)->a, list.Get(i)->a);
    }
}

} // namespace
