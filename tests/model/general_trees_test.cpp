/*
 * Checks the general tree, which holds untyped item pointers and leaves comparing, seed detection
 * and freeing to virtual methods. WordTree supplies these for std::string items and counts the
 * callbacks, so a test can add words, walk the tree and then read off what the tree reported.
 * Walking with Traverse, building and sorting a pointer array, copying between trees and clearing
 * are each checked for order and for who frees the items. The last tests look at yielding, at seed
 * keys by locale and at the string routines chosen by key width.
 */
#include "model/general_trees.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A word tree of std::string items that records its callbacks.
class WordTree final : public TLXGeneralTree
{
public:
    WordTree() { SetTreeInUnicode(true); }
    // Clear has to run here: once the base destructor is reached, virtual calls no longer arrive
    // at this class's Do_Deleting and the strings would leak.
    ~WordTree() override { Clear(); }

    int CompareItems(const void *a, const void *b) override
    {
        return static_cast<const std::string *>(a)->compare(*static_cast<const std::string *>(b));
    }
    // A seed is a word of two or more characters ending in #, so "#" alone is an ordinary item.
    // The size test also keeps back() away from an empty string.
    bool IsASeed(const void *item) override
    {
        const auto *s = static_cast<const std::string *>(item);
        return s->size() > 1 && s->back() == '#';
    }
    void Do_Found_Match(anything_ptr &) override { ++found; }
    void Do_Added_One(anything_ptr &) override { ++added; }
    void Do_In_Order(anything_ptr &item) override { visited.push_back(key(item)); }
    // The one place where an item owned by the tree is freed; the deleted count therefore equals
    // the number of strings released.
    void Do_Deleting(anything_ptr &item) override
    {
        ++deleted;
        delete static_cast<std::string *>(item->this_);
    }

    // Adds a copy of word; frees it when the tree already has the key.
    bool add(const std::string &word)
    {
        auto *item = new std::string(word);
        // On true the tree keeps the pointer and frees it through Do_Deleting. On false it has
        // kept nothing, so the new string is freed here.
        if (Add_One(item))
            return true;
        delete item;
        return false;
    }
    static std::string key(anything_ptr item) { return *static_cast<std::string *>(item->this_); }

    int found = 0, added = 0, deleted = 0;
    std::vector<std::string> visited;
};

// Counts nodes on the longest path, 0 for an empty tree. The recursion goes as deep as the tree is
// high.
int heightOf(const anything *n)
{
    return n ? 1 + std::max(heightOf(n->left), heightOf(n->right)) : 0;
}

// Leading zeros make text order equal number order: 42 becomes "0000042" and sorts before
// "0000100". This holds up to seven digits.
std::string keyOf(int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07d", i);
    return buf;
}

// Longest first. Words of equal length compare as equal, which the sorting test relies on.
int byLengthDesc(const void *a, const void *b)
{
    return int(static_cast<const std::string *>(b)->size()) -
           int(static_cast<const std::string *>(a)->size());
}

} // namespace

TEST(GeneralTree, EqualKeysMakeOneNodeAndAFoundCall)
{
    WordTree tree;
    EXPECT_TRUE(tree.add("cat"));
    EXPECT_FALSE(tree.add("cat"));
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.found, 1);
    EXPECT_EQ(tree.added, 1);
    EXPECT_TRUE(tree.TreeModified());
    // A walk resets the modified flag that the first add had set.
    tree.Traverse();
    EXPECT_FALSE(tree.TreeModified());
}

TEST(GeneralTree, WhereIsOnAnEmptyTreeAndAfterAdding)
{
    WordTree tree;
    const std::string cat = "cat";
    EXPECT_EQ(tree.WhereIs(&cat), nullptr);
    for (const char *w : {"mat", "cat", "sat"})
        tree.add(w);
    anything_ptr n = tree.WhereIs(&cat);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(WordTree::key(n), "cat");
    const std::string dog = "dog";
    EXPECT_EQ(tree.WhereIs(&dog), nullptr);
    // Comes after the search for dog has failed, so the key is known to be new. The tree takes
    // over the string on success.
    EXPECT_TRUE(tree.Add_One_To_Nearest(new std::string(dog)));
    EXPECT_NE(tree.WhereIs(&dog), nullptr);
}

// Keys that arrive sorted, either way, neither unbalance the tree nor stop the walk.
TEST(GeneralTree, SortedKeysStayBalancedAndWalkInOrder)
{
    // Without balancing, either order would give a chain 100000 nodes high.
    for (bool descending : {false, true}) {
        WordTree tree;
        const int n = 100000;
        for (int i = 0; i < n; ++i)
            tree.add(keyOf(descending ? n - 1 - i : i));
        EXPECT_EQ(tree.Count(), n);
        // log2(100000) is about 16.6, and 1.44 times that is about 23.9, so 25 leaves a small
        // margin.
        EXPECT_LE(heightOf(tree.Root()), 25); // at most 1.44 log2(n)
        tree.Traverse();
        ASSERT_EQ(tree.visited.size(), std::size_t(n));
        EXPECT_TRUE(std::is_sorted(tree.visited.begin(), tree.visited.end()));
        EXPECT_EQ(tree.visited.front(), keyOf(0));
    }
}

TEST(GeneralTree, BuildPtrArrayLeavesOutSeedsAndFiltered)
{
    WordTree tree;
    // Seeds such as "a#" and "b#" are real nodes in the tree, yet the array built below must hold
    // only the five words.
    for (int i = 0; i < TBase_Tree::SeedCount; ++i)
        tree.add(std::string(1, char('a' + i)) + "#");
    for (const char *w : {"pear", "apple", "fig", "kiwi", "date"})
        tree.add(w);
    EXPECT_EQ(tree.BuildPtrArray(), 5);
    std::vector<std::string> got;
    for (void *p : tree.BuiltArray())
        got.push_back(*static_cast<std::string *>(p));
    EXPECT_EQ(got, (std::vector<std::string>{"apple", "date", "fig", "kiwi", "pear"}));

    // True from the filter means leave the item out, so fig goes and four of the five words reach
    // the callback.
    const TFilterItOut noF = [](anything_ptr &n) { return WordTree::key(n)[0] == 'f'; };
    std::vector<std::string> visited;
    EXPECT_EQ(
        tree.BuildPtrArray(noF, [&](anything_ptr &n) { visited.push_back(WordTree::key(n)); }), 4);
    EXPECT_EQ(visited, (std::vector<std::string>{"apple", "date", "kiwi", "pear"}));
}

TEST(GeneralTree, SortBuiltArrayKeepsTheOtherComparison)
{
    WordTree tree;
    for (const char *w : {"bb", "a", "ccc"})
        tree.add(w);
    tree.BuildPtrArray();
    // Sorts the array and also replaces the comparison the tree itself uses from then on.
    tree.SortBuiltArray(byLengthDesc);
    EXPECT_EQ(*static_cast<std::string *>(tree.BuiltArray()[0]), "ccc");
    // The comparison stays: "dd" now equals "bb" (same length) and is found.
    EXPECT_FALSE(tree.add("dd"));
    EXPECT_EQ(tree.found, 1);
}

TEST(GeneralTree, TraverseReorderingAndCopyFrom)
{
    WordTree tree;
    for (const char *w : {"bb", "a", "ccc"})
        tree.add(w);
    std::vector<std::string> order;
    tree.TraverseReordering(byLengthDesc,
                            [&](anything_ptr &n) { order.push_back(WordTree::key(n)); });
    EXPECT_EQ(order, (std::vector<std::string>{"ccc", "bb", "a"}));

    WordTree source, target;
    for (const char *w : {"x", "y"})
        source.add(w);
    // The callback adds a copy of the word and not the item itself, because the source ends up
    // empty with both of its own strings freed.
    target.CopyFrom(
        source, true, [&](anything_ptr &n) { target.add(WordTree::key(n)); }, true);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.deleted, 2);
}

TEST(GeneralTree, ClearDeletesEveryItemOnce)
{
    WordTree tree;
    // 7919 and 1000 have no common factor, so the products give each number from 0 to 999 once, in
    // mixed order: 0, 919, 838 and so on.
    for (int i = 0; i < 1000; ++i)
        tree.add(keyOf(i * 7919 % 1000));
    tree.Clear();
    EXPECT_EQ(tree.deleted, 1000);
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
    // A cleared tree can be used again at once.
    EXPECT_TRUE(tree.add("again"));
}

TEST(GeneralTree, WithoutAComparisonEverythingIsFound)
{
    // The plain base class treats two different items as equal. The items are addresses of local
    // variables, so nothing may try to free them.
    TBase_Tree tree;
    int a = 1, b = 2;
    EXPECT_TRUE(tree.Add_One(&a));
    EXPECT_FALSE(tree.Add_One(&b));
    EXPECT_EQ(tree.Count(), 1);
}

// Adding and walking yield now and then, never at every node.
TEST(GeneralTree, YieldsAreThrottled)
{
    int yields = 0;
    // The hook is global and refers to a local counter, so it has to be reset before this test
    // returns. The inner block also destroys the tree while the hook is set, so yields during
    // clearing are counted too.
    Global_YieldProcessProc = [&] { ++yields; };
    {
        WordTree tree;
        for (int i = 0; i < 50000; ++i)
            tree.add(keyOf(i));
        tree.Traverse();
    }
    Global_YieldProcessProc = nullptr;
    EXPECT_LT(yields, 200);
}

TEST(GeneralTree, SeedKeys)
{
    // Seed keys end in an underscore and a pound sign; the byte version below writes that sign as
    // the single byte A3.
    const QString tail = QString::fromUtf16(u"_\u00A3");
    EXPECT_EQ(TBase_Tree::GetASeedW(3, 0x0408), QChar(0x03F3) + tail);        // Greek table
    EXPECT_EQ(TBase_Tree::GetASeedW(10, 0x0408), QStringLiteral("T") + tail); // Latin beyond 6
    EXPECT_EQ(TBase_Tree::GetASeedW(0, 0x0419), QChar(0x0485) + tail);        // Russian
    EXPECT_EQ(TBase_Tree::GetASeedW(0, 0x0422), QChar(0x0485) + tail);        // Ukrainian
    EXPECT_EQ(TBase_Tree::GetASeedW(0, 0x0409), QStringLiteral("M") + tail);
    EXPECT_EQ(TBase_Tree::GetASeedA(5), QByteArray("\xC0_\xA3"));
    // An index past the end of the table gives an empty string instead of a key.
    EXPECT_EQ(TBase_Tree::GetASeedW(19, 0x0409), QString());
}

TEST(GeneralTree, KeyStringRoutinesFollowTheWidth)
{
    WordTree tree; // UTF-16 keys
    EXPECT_EQ(tree.newfunct, &MyNewPChar);
    auto *copy = static_cast<char16_t *>(tree.newfunct(u"abc"));
    EXPECT_EQ(std::u16string(copy), u"abc");
    // A copy must be released before the width is switched, since newfunct and deletefunct are
    // chosen as a pair for the current width.
    tree.deletefunct(copy);
    tree.SetTreeInUnicode(false);
    auto *narrow = static_cast<char *>(tree.newfunct("xy"));
    EXPECT_STREQ(narrow, "xy");
    tree.deletefunct(narrow);
}
