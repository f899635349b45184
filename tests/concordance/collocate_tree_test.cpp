// The collocate tree: candidates counted by position and text, the minimums, search words kept
// apart or merged, seeds that never become rows and input that arrives sorted.

#include "concordance/collocate_list.h"
#include "concordance/collocate_tree.h"
#include "concordance/concordance_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

class CollocateTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        GetConcSaveRec(&m_library);
        h = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
        h->fSettings.collocate_horizons[0] = -2;
        h->fSettings.collocate_horizons[1] = 2;
        h->fSettings.min_collocate_texts = 0;
        h->fSettings.min_collocate_frequency = 0;
        h->fSettings.min_collocate_length = 0;
        h->Concordance()->SetTextFormat(lxformat::Unicode);
    }
    void TearDown() override
    {
        h.reset();
        SetConcSaveRec(m_library);
    }

    // Counts word at span index k in text t for search word sw, as the computation does: a
    // new candidate, freed when its word is in the tree already.
    static void count(TCollocateTree &tree, const QString &word, int k, int t, int sw = 0)
    {
        tree.temp_textnum = t;
        tree.temp_counter = k;
        auto c = std::make_unique<TCollocTreeRec>();
        c->wd = word;
        c->s_w_number = sw;
        c->search_w = sw == 0 ? QStringLiteral("lord") : QStringLiteral("king");
        c->freqs.assign(size_t(tree.SpanLength()), 0);
        c->freqs[size_t(k)] = 1;
        c->textnumbers.Add(t);
        if (tree.Add_One(c.get()))
            c.release();
    }

    QStringList rows() const
    {
        QStringList w;
        for (int i = 0; i < h->Collocates()->Count(); ++i)
            w << h->Collocates()->CollocateData(i).word;
        return w;
    }

    lxtest::SuiteHome home;
    TConcSettingsRec32 m_library{};
    std::unique_ptr<TConcordanceHolder> h;
};

} // namespace

// With every minimum at 0 the seeds stay out, whichever walk fills the list; the rows hold the
// counts by position.
TEST_F(CollocateTree, SeedsNeverBecomeRows)
{
    for (bool plainWalk : {false, true}) {
        SCOPED_TRACE(plainWalk);
        h->Collocates()->Clear();
        {
            TCollocateTree tree(h.get());
            ASSERT_EQ(tree.SpanLength(), 5);
            EXPECT_EQ(tree.Count(), TBase_Tree::SeedCount);
            count(tree, QStringLiteral("the"), 0, 1);
            count(tree, QStringLiteral("the"), 4, 2);
            count(tree, QStringLiteral("the"), 4, 2);
            count(tree, QStringLiteral("and"), 1, 1);
            if (plainWalk)
                tree.Traverse();
            else
                tree.FillCollocateList();
        }
        ASSERT_EQ(rows(), (QStringList{QStringLiteral("and"), QStringLiteral("the")}));
        const TCollocateEntryRec32 the = h->Collocates()->CollocateData(1);
        EXPECT_EQ(the.position_counts, (std::vector<std::int32_t>{1, 0, 0, 0, 2}));
        EXPECT_EQ(the.total, 3);
        EXPECT_EQ(the.left_count, 1);
        EXPECT_EQ(the.right_count, 2);
        EXPECT_EQ(the.max_position_count, 2);
        EXPECT_EQ(the.text_count, 2);
        EXPECT_EQ(the.search_word, QStringLiteral("lord"));
        EXPECT_EQ(h->Collocates()->NodeSWCount(), 1);
    }
}

// Words that arrive in alphabetical order (a dictionary) are all counted and walked.
TEST_F(CollocateTree, SortedInputLosesNoCollocate)
{
    constexpr int kWords = 20000;
    {
        TCollocateTree tree(h.get());
        for (int i = 0; i < kWords; ++i)
            count(tree, QStringLiteral("w%1").arg(i, 6, 10, QLatin1Char('0')), i % 5, 1);
        tree.FillCollocateList();
    }
    const QStringList w = rows();
    ASSERT_EQ(w.size(), kWords);
    EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
}

TEST_F(CollocateTree, MinimumsKeepRowsOutButNotTheHit)
{
    h->fSettings.min_collocate_texts = 2;
    h->fSettings.min_collocate_frequency = 2;
    h->fSettings.min_collocate_length = 3;
    {
        TCollocateTree tree(h.get());
        count(tree, QStringLiteral("one"), 0, 1); // one text
        count(tree, QStringLiteral("one"), 1, 1);
        count(tree, QStringLiteral("two"), 0, 1); // two texts, frequency 2
        count(tree, QStringLiteral("two"), 0, 2);
        count(tree, QStringLiteral("ox"), 0, 1); // too short
        count(tree, QStringLiteral("ox"), 0, 2);
        count(tree, QStringLiteral("rare"), 3, 1); // once
        auto hit = std::make_unique<TCollocTreeRec>();
        hit->wd = QStringLiteral("l");
        hit->ignore_freq = true;
        hit->freqs.assign(5, 0);
        ASSERT_TRUE(tree.Add_One(hit.release()));
        tree.FillCollocateList();
    }
    ASSERT_EQ(rows(), (QStringList{QStringLiteral("l"), QStringLiteral("two")}));
    EXPECT_EQ(h->Collocates()->CollocateData(0).sw_index, lxcolloc::HitItself);
}

// Apart, the same word for two search words gives two rows, search word 0 first; merged, one.
TEST_F(CollocateTree, SearchWordsApartOrMerged)
{
    for (bool merged : {false, true}) {
        SCOPED_TRACE(merged);
        h->Collocates()->Clear();
        reinterpret_cast<std::uint8_t *>(&h->fSettings)[1770] = merged ? 1 : 0;
        {
            TCollocateTree tree(h.get());
            EXPECT_EQ(tree.merge_sws_for_collocs, merged);
            count(tree, QStringLiteral("the"), 0, 1, 1);
            count(tree, QStringLiteral("the"), 1, 1, 0);
            tree.FillCollocateList();
        }
        if (merged) {
            ASSERT_EQ(h->Collocates()->Count(), 1);
            EXPECT_EQ(h->Collocates()->CollocateData(0).total, 2);
        } else {
            ASSERT_EQ(h->Collocates()->Count(), 2);
            EXPECT_EQ(h->Collocates()->CollocateData(0).search_word, QStringLiteral("lord"));
            EXPECT_EQ(h->Collocates()->CollocateData(1).search_word, QStringLiteral("king"));
            EXPECT_EQ(h->Collocates()->NodeSWCount(), 2);
        }
    }
}

// The key comparisons: word, then prefix, then suffix; the 8-bit form compares as the 8-bit
// list saves its texts.
TEST(CollocateTreeItems, CompareByWordPrefixSuffixAndSearchWord)
{
    TCollocTreeRec a, b;
    a.wd = b.wd = QStringLiteral("cat");
    a.prefix_or_tag = QStringLiteral("<a>");
    b.prefix_or_tag = QStringLiteral("<b>");
    EXPECT_LT(CompareTreeItemsW(a, b, true), 0);
    b.prefix_or_tag = a.prefix_or_tag;
    b.suffix = QStringLiteral("s");
    EXPECT_LT(CompareTreeItemsW(a, b, true), 0);
    b.suffix.clear();
    EXPECT_EQ(CompareTreeItemsW(a, b, true), 0);
    b.s_w_number = 1;
    EXPECT_EQ(CompareTreeItemsW(a, b, true), 0);
    EXPECT_LT(CompareTreeItemsW(a, b, false), 0);
    EXPECT_GT(CompareTreeItemsW(b, a, false), 0);
    b.s_w_number = 0;
    b.search_w = QStringLiteral("z");
    EXPECT_LT(CompareTreeItemsW(a, b, false), 0);

    TCollocTreeRec x, y;
    x.wd = QStringLiteral("\u00e9");
    y.wd = QStringLiteral("z");
    EXPECT_GT(CompareTreeItemsW(x, y, true), 0);
    EXPECT_GT(CompareTreeItemsA(x, y, true), 0);
    x.wd = QStringLiteral("\u0101");
    y.wd = QStringLiteral("?");
    EXPECT_GT(CompareTreeItemsW(x, y, true), 0);
    EXPECT_EQ(CompareTreeItemsA(x, y, true), 0);
    EXPECT_LT(CompareWdPrefixSuffixPAnsichar("a", "", "", "\xE9", "", ""), 0);
    EXPECT_EQ(CompareWdPrefixSuffixPAnsichar("a", "b", "c", "a", "b", "c"), 0);
}
