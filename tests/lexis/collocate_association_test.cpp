// The association of a concordance's collocates with a saved reference word list read through
// the word-list layer: the measures come from the list's frequencies and running words, and a
// missing or unreadable list changes nothing.

#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/concordance_word_lists_impl.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

class CollocateAssociation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        global_panic_state = 0;
        TConcSettingsRec32 conc{};
        GetConcSaveRec(&conc);
        conc.entries_wanted_per_sw = 1000;
        conc.characters_to_save_on_disk = 200;
        conc.allowed_last_word_gap = -1;
        conc.exclusion_words_in_use = 0;
        conc.context_words_in_use = 0;
        SetConcSaveRec(conc);
        SetFastMinimalProcessing(false);
    }
    void TearDown() override { SetCurrentTool(0); }

    // lord 50, the 400, said 20 (with "says" 4 joined), 10,000 running words.
    QString savedWordList()
    {
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        list.AddEntry({2, 400, 0, QStringLiteral("the"), {}, {}});
        list.AddEntry({2, 50, 0, QStringLiteral("lord"), {}, {}});
        list.AddEntry({1, 20, 0, QStringLiteral("said"), {}, {}});
        list.AddEntry({1, 4, 0, QStringLiteral("says"), {}, {}});
        EXPECT_TRUE(list.Join(2, 3, uNotUndoable));
        list.Pack();
        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/corpus/a.txt");
        text.SetInt(lxstats::Tokens, 10000);
        h.StatsList()->AddText(text);
        h.StatsList()->ComputeTotalWordStats();
        h.StatsList()->Overall_stats.SetInt(lxstats::FileTokens, 10000);
        const QString path = home.file(QStringLiteral("ref.lst"));
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 96));
        return path;
    }

    void makeConcordance()
    {
        const QString t = home.file(QStringLiteral("t.txt"));
        ASSERT_TRUE(lxtest::WriteFileBytes(t, "the lord said the lord said"));
        holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, &tags, nullptr);
        holder->SetTextSettings(lxsettings::DefaultTextSettings());
        TLXFileDetails chosen(false, lxtool::duomatch);
        ASSERT_TRUE(chosen.ToolAddAFile(t));
        TSearchWordItems sw(1033);
        sw.AddedSearchWords(QStringLiteral("lord"));
        TContextWordItems cw(1033);
        TExclusionWordItems ew(1033);
        TTagContextWordItems tw(1033);
        std::int32_t converted = 0;
        ASSERT_TRUE(holder->MakeConcordance({}, {}, chosen, sw, cw, ew, tw, 0, converted,
                                            lxlist::Concordance, TBatchMode::bm_none, false,
                                            false));
        ASSERT_TRUE(holder->CollocatesComputed());
    }

    int rowOf(const QString &word) const
    {
        const TCollocateList &list = *holder->Collocates();
        for (int r = 0; r < list.Count(); ++r)
            if (list.At(r)->data.word == word)
                return r;
        return -1;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TTextTagHandler tags{1033, 1252};
    std::unique_ptr<TConcordanceHolder> holder;
};

} // namespace

TEST_F(CollocateAssociation, MeasuresComeFromTheSavedList)
{
    const QString ref = savedWordList();
    makeConcordance();
    holder->SetWordListsLoader(MakeVocablerWordLists);
    QString details = home.file(QStringLiteral("results.cnc"));
    const TIntegerAndBooleanRec r =
        holder->REComputeCollocateAssociation(ref, details, lxcolloc::Total, false, true, {});
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(holder->CollocateAssociationsComputed());
    EXPECT_TRUE(holder->Collocates()->CollocateSettings.saved_relationships_computed);
    EXPECT_EQ(details, home.file(QStringLiteral("results.details.txt")));
    EXPECT_TRUE(lxtest::FileBytes(details).startsWith("\xFF\xFE"));

    // "said" occurs twice near the two hits; with its joined form its frequency is 24.
    const int said = rowOf(QStringLiteral("SAID"));
    ASSERT_GE(said, 0);
    const TCollocateEntryRec32 &d = holder->Collocates()->At(said)->data;
    ASSERT_GT(d.total, 0);
    for (int k = 0; k < RelationshipStatsCount; ++k)
        EXPECT_FLOAT_EQ(d.measures[std::size_t(k)],
                        float(RelationshipComputation(k, d.total, 50, 24, 10000, 5, 5)))
            << k;

    // A missing list changes nothing and tells no success.
    const float before = d.measures[rs_MI];
    QString none;
    const TIntegerAndBooleanRec missing = holder->REComputeCollocateAssociation(
        home.file(QStringLiteral("none.lst")), none, lxcolloc::Total, false, true, {});
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(holder->Collocates()->At(said)->data.measures[rs_MI], before);
}

TEST_F(CollocateAssociation, AReferenceCorpusListIsKeptOnlyWhenRead)
{
    const QString ref = savedWordList();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    h.SetWordListsLoader(MakeVocablerWordLists);
    ASSERT_TRUE(h.LoadedAReferenceCorpusVocabler(ref));
    EXPECT_EQ(h.ReferenceCorpusVocablerFilename, ref);
    ASSERT_NE(h.ReferenceWordLists(), nullptr);
    EXPECT_EQ(h.ReferenceWordLists()->MainListCount(), 3);
    EXPECT_FALSE(h.LoadedAReferenceCorpusVocabler(home.file(QStringLiteral("none.lst"))));
    EXPECT_EQ(h.ReferenceWordLists(), nullptr);
}
