// The concordance's reference word list through the word-list layer: a saved word list read
// back gives the ranks, frequencies and running words that it holds.

#include "concordance/concordance_holder.h"
#include "lexis/concordance_word_lists_impl.h"
#include "platform/settings_library/pivotlib.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

class ConcordanceReferenceWordList : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentTool(0); }
    void TearDown() override { SetCurrentTool(0); }

    // Words by frequency: the 120, cat 40 (with "cats" 5 joined), dog 12, Zebra 2.
    QString savedWordList()
    {
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        list.AddEntry({2, 12, 0, QStringLiteral("dog"), {}, {}});
        list.AddEntry({3, 120, 0, QStringLiteral("the"), {}, {}});
        list.AddEntry({1, 2, 0, QStringLiteral("zebra"), {}, {}});
        list.AddEntry({2, 40, 0, QStringLiteral("cat"), {}, {}});
        list.AddEntry({1, 5, 0, QStringLiteral("cats"), {}, {}});
        EXPECT_TRUE(list.Join(3, 4, uNotUndoable));
        list.Pack();
        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/corpus/a.txt");
        text.SetInt(lxstats::Tokens, 181);
        h.StatsList()->AddText(text);
        h.StatsList()->ComputeTotalWordStats();
        h.StatsList()->Overall_stats.SetInt(lxstats::FileTokens, 181);
        const QString path = home.file(QStringLiteral("ref.lst"));
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 96));
        return path;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

} // namespace

TEST_F(ConcordanceReferenceWordList, GivesTheRanksAndFrequenciesTheListHolds)
{
    const QString path = savedWordList();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(h.LoadReferenceWordLists(path)); // no loader yet
    h.SetWordListsLoader(MakeVocablerWordLists);
    ASSERT_TRUE(h.LoadReferenceWordLists(path));
    TConcordanceWordLists &words = *h.ReferenceWordLists();
    ASSERT_EQ(words.MainListCount(), 4);

    struct Expected
    {
        const char *word;
        int rank;
        std::int64_t freq;
        int texts;
        double corrected;
    };
    const Expected rows[] = {{"the", 0, 120, 3, 120},
                             {"cat", 1, 40, 2, 45},
                             {"dog", 2, 12, 2, 12},
                             {"zebra", 3, 2, 1, 2}};
    for (const Expected &row : rows) {
        SCOPED_TRACE(row.word);
        const int i = words.FindWord(QString::fromUtf8(row.word));
        ASSERT_GE(i, 0);
        EXPECT_EQ(words.EntryWord(i), QString::fromUtf8(row.word));
        EXPECT_EQ(words.Rank(i), row.rank);
        EXPECT_EQ(words.EntryFrequency(i), row.freq);
        EXPECT_EQ(words.EntryTexts(i), row.texts);
        EXPECT_EQ(words.CorrectedFrequency(i), row.corrected);
    }
    EXPECT_EQ(words.FindWord(QStringLiteral("THE")), words.FindWord(QStringLiteral("the")));
    EXPECT_EQ(words.FindWord(QStringLiteral("horse")), -1);
    EXPECT_EQ(words.Rank(99), -1);
    // Alphabetical ascending order for the look-ups.
    EXPECT_EQ(words.EntryWord(0), QStringLiteral("cat"));
    EXPECT_EQ(words.EntryWord(3), QStringLiteral("zebra"));
    EXPECT_EQ(words.RunningWords(), 181);
    EXPECT_EQ(words.RecountRunningWords(), 120 + 40 + 12 + 2);

    // The lines read their mean word rank from it: "the" ranks 0, "dog" 2.
    TKwickerEntryRec r;
    r.conc_line = QStringLiteral("the dog");
    EXPECT_EQ(LineMeanWordRank(TConcordanceEntry(h.Concordance(), &h, r)), (0 + 2) / 2);

    // A file that cannot be read leaves the list held before.
    EXPECT_FALSE(h.LoadReferenceWordLists(home.file(QStringLiteral("none.lst"))));
    EXPECT_EQ(h.ReferenceWordLists(), &words);
}
