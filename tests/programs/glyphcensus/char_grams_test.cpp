// The chargram index against a plain ordered map: counts, the tree's order, growth past the
// first index and reuse after a clear.

#include "programs/glyphcensus/char_grams.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

using Reference = std::map<std::pair<std::u16string, int>, std::int64_t>;

// Counts random chargrams of 1 to 5 units, drawn from units that sit at the ends of the
// UTF-16 range, into the tree and into a map whose order is the tree's (unit by unit, then
// position). The longer draws give some 50,000 distinct chargrams, so the index grows.
Reference countRandom(TCharGramTree &tree, unsigned seed, int draws)
{
    static const char16_t alphabet[] = {u'_',   u'a',   u'b',   u'z',  0x00E9,
                                        0x0100, 0x2019, 0xD83D, 0xFFFF};
    std::mt19937 rng(seed);
    Reference reference;
    for (int i = 0; i < draws; ++i) {
        std::u16string gram(1 + rng() % 5, u'a');
        for (char16_t &unit : gram)
            unit = alphabet[rng() % std::size(alphabet)];
        const auto position = TInitialMedialFinal(rng() % 3);
        const bool added =
            tree.CountChargram(QStringView(gram.data(), qsizetype(gram.size())), position);
        const bool isNew = ++reference[{gram, int(position)}] == 1;
        EXPECT_EQ(added, isNew) << i;
    }
    return reference;
}

std::string rowsMismatch(TCharGramTree &tree, const Reference &reference)
{
    TCharGramList list;
    tree.CharGramList = &list;
    tree.Traverse();
    if (list.Count() != int(reference.size()))
        return "rows " + std::to_string(list.Count()) + " for " + std::to_string(reference.size());
    std::int64_t total = 0;
    int i = 0;
    for (const auto &[key, freq] : reference) {
        const TCharGramRec &r = list.Row(i);
        const std::u16string text(reinterpret_cast<const char16_t *>(r.chargram.utf16()),
                                  std::size_t(r.chargram.size()));
        if (text != key.first || int(r.word_position) != key.second || r.freq != freq ||
            r.chargram.utf16()[r.chargram.size()] != 0)
            return "row " + std::to_string(i);
        total += freq;
        ++i;
    }
    if (list.total_chargrams != total)
        return "total " + std::to_string(list.total_chargrams);
    return {};
}

} // namespace

TEST(ChargramIndex, AgreesWithAnOrderedMapThroughGrowthAndClears)
{
    TCharGramTree tree;
    const struct
    {
        unsigned seed;
        int draws;
        bool grows; // past the 32,768 chargrams of a first index
    } runs[] = {{1, 200000, true}, {2, 300, false}, {3, 150000, true}, {4, 5000, false}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.seed);
        tree.Clear();
        EXPECT_EQ(tree.Count(), 0);
        const Reference reference = countRandom(tree, run.seed, run.draws);
        EXPECT_EQ(tree.Count(), std::int64_t(reference.size()));
        EXPECT_EQ(reference.size() > 32768, run.grows);
        EXPECT_GT(tree.BytesUsed(), 0);
        EXPECT_EQ(rowsMismatch(tree, reference), "");
        // A second walk sees the same counts.
        EXPECT_EQ(rowsMismatch(tree, reference), "");
    }
}

// Rows share blocks of places: lists filled, cleared and refilled in turn, past one block,
// and a row taken out of its list, keep their own contents.
TEST(ChargramIndex, RowsOfSeveralListsKeepTheirContents)
{
    auto fill = [](TCharGramList &list, int rows, std::int64_t tag) {
        for (int i = 0; i < rows; ++i)
            list.AddRow(TCharGramRec{QString::number(i), tag * 1000000 + i, word_medial});
    };
    auto intact = [](const TCharGramList &list, int rows, std::int64_t tag) {
        if (list.Count() != rows)
            return false;
        for (int i = 0; i < rows; ++i) {
            const TChargramHolder *row = list.Get(i);
            if (row &&
                (row->data.freq != tag * 1000000 + i || row->data.chargram != QString::number(i)))
                return false;
        }
        return true;
    };
    TCharGramList a;
    TCharGramList b;
    fill(a, 100000, 1); // more rows than one block holds
    fill(b, 3000, 2);
    std::unique_ptr<TChargramHolder> kept = b.Extract(7);
    a.Clear();
    EXPECT_EQ(b.Get(7), nullptr);
    EXPECT_TRUE(intact(b, 3000, 2));
    b.Clear();
    fill(a, 50000, 3);
    fill(b, 70000, 4);
    EXPECT_TRUE(intact(a, 50000, 3));
    EXPECT_TRUE(intact(b, 70000, 4));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data.freq, 2000007);
    EXPECT_EQ(kept->data.chargram, QStringLiteral("7"));
}

// Rows made together share one text buffer: a row changed in place, or outliving the list
// and the tree, leaves the others as they were.
TEST(ChargramIndex, RowTextsStayTheirOwn)
{
    auto tree = std::make_unique<TCharGramTree>();
    for (const char16_t *gram : {u"abc", u"abd", u"abcdef", u"xyz"})
        tree->CountChargram(QStringView(gram), word_medial);
    auto list = std::make_unique<TCharGramList>();
    tree->CharGramList = list.get();
    tree->Traverse();
    ASSERT_EQ(list->Count(), 4);
    list->Get(0)->data.chargram += u'!';
    list->Get(1)->data.chargram[0] = u'Q';
    list->Get(2)->data.chargram.truncate(1);
    std::unique_ptr<TChargramHolder> last = list->Extract(3);
    EXPECT_EQ(list->Row(0).chargram, QStringLiteral("abc!"));
    EXPECT_EQ(list->Row(1).chargram, QStringLiteral("Qbcdef"));
    EXPECT_EQ(list->Row(2).chargram, QStringLiteral("a"));
    tree.reset();
    list.reset();
    EXPECT_EQ(last->data.chargram, QStringLiteral("xyz"));
    last->data.chargram += QStringLiteral(" and more than the buffer held");
    EXPECT_EQ(last->data.chargram, QStringLiteral("xyz and more than the buffer held"));
}
