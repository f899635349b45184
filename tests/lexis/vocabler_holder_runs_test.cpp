// The word-list holder's further runs: comparing two saved word lists, opening an index into
// the index word list, the moving window over an index, and the rank of every word.

#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/index_handler.h"
#include "lexis/salienta_holder.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vocabler_holder_runs_test {

class HolderRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 0;
        global_panic_state = 0;
        Global_run_without_error_messages = false;
        SetupPivotlibSharing();
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutFloat(s, lxsalsett::MaxP, 0.01f);
        SetSalientaSettings(2, s);
    }
    void TearDown() override
    {
        ClosePivotlibSharing();
        global_panic_state = 0;
    }

    // A saved word list of the words with their counts, from one text; its entries are UTF-16
    // when unicode is set, 8-bit otherwise.
    QString wordList(const QString &name, const QList<std::pair<QString, int>> &counts,
                     bool unicode = false)
    {
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        list.SetUnicode(unicode);
        list.SetTextFormat(unicode ? lxformat::Unicode : lxformat::NotKnown);
        std::int32_t sum = 0;
        for (const auto &[w, n] : counts) {
            list.AddEntry({1, n, 0, w, {}, {}});
            sum += n;
        }
        TOne_text_stats_rec rec;
        rec.file_name = QStringLiteral("/corpus/") + name + QStringLiteral(".txt");
        rec.SetInt(lxstats::Tokens, sum);
        h.StatsList()->AddText(rec);
        h.StatsList()->ComputeTotalWordStats();
        const QString path = home.file(name + QStringLiteral(".lst"));
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 0));
        return path;
    }

    // Fifty equally common words, and alpha rarely.
    QList<std::pair<QString, int>> referenceCounts() const
    {
        QList<std::pair<QString, int>> ref;
        for (int i = 0; i < 50; ++i)
            ref.append({QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 200});
        ref.append({QStringLiteral("alpha"), 5});
        return ref;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// ---------------------------------------------------------------------------------------------
// Comparing two word lists.

// A UTF-16 pair of lists keeps its non-ASCII key words in memory and through the saved word
// list, where the key-word list follows the statistics; a failed comparison changes nothing;
// either way the user's fast-minimal-processing value is what a fresh read of the settings
// gives afterwards.
TEST_F(HolderRuns, ComparisonKeepsWideWordsAndTheUsersSetting)
{
    QList<std::pair<QString, int>> ref = referenceCounts();
    ref.append({QStringLiteral("\u03C9mega"), 2});
    const QString reference = wordList(QStringLiteral("reference"), ref, true);
    const QString study = wordList(QStringLiteral("study"),
                                   {{QStringLiteral("\u03C9mega"), 300},
                                    {QStringLiteral("caf\u00E9"), 120},
                                    {QStringLiteral("r01"), 100}},
                                   true);
    const QString missing = home.file(QStringLiteral("missing.lst"));
    struct Case
    {
        bool userFast;
        bool referenceThere;
    };
    for (const Case c :
         {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << c.userFast << " " << c.referenceThere);
        SetFastMinimalProcessing(c.userFast);
        T_WholeVocablerHolder h;
        h.KeyWordList()->AddSalientaEntry(TSalienta_entry_rec{}, QStringLiteral("before"));
        h.MainNotes() << QStringLiteral("a note");
        TSalientaRunOutcome outcome;
        const bool ok =
            h.ComparedVocablers(study, c.referenceThere ? reference : missing, 0, outcome);
        EXPECT_EQ(ok, c.referenceThere);
        EXPECT_EQ(outcome.ok, ok);
        ClosePivotlibSharing();
        SetupPivotlibSharing();
        EXPECT_EQ(GetFastMinimalProcessing(), c.userFast);
        if (!c.referenceThere) {
            EXPECT_EQ(h.KeyWordList()->WordsAsStringList(), QStringList{QStringLiteral("before")});
            EXPECT_EQ(h.MainNotes(), QStringList{QStringLiteral("a note")});
            continue;
        }
        const QStringList words = h.KeyWordList()->WordsAsStringList();
        EXPECT_TRUE(words.contains(QStringLiteral("\u03C9mega"))) << words.join(u' ').toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("caf\u00E9"))) << words.join(u' ').toStdString();
        ASSERT_EQ(h.MainNotes().size(), 2);
        EXPECT_TRUE(h.MainNotes().last().contains(QStringLiteral("Dice coefficient")));
        EXPECT_TRUE(h.MainNotes().last().contains(u'\t'));

        const QString saved = home.file(QStringLiteral("compared.lst"));
        ASSERT_TRUE(h.SaveToFile(saved, 0, 0, 0));
        T_WholeVocablerHolder back;
        ASSERT_TRUE(back.ReadWholeFromFile(saved, 0).ok);
        EXPECT_EQ(back.KeyWordList()->WordsAsStringList(), words);
        EXPECT_EQ(back.StatsList()->Count(), h.StatsList()->Count());
    }
}

// A list compared with itself names the same file in both frequency columns and finds no key
// words; 8-bit lists keep their key words and name each file in its column.
TEST_F(HolderRuns, FrequencyColumnsNameTheFilesCompared)
{
    const QString same = wordList(QStringLiteral("same"), referenceCounts());
    const QString study = wordList(QStringLiteral("study"),
                                   {{QStringLiteral("beta"), 80}, {QStringLiteral("r02"), 400}});
    struct Case
    {
        QString study;
        QString studyColumn;
        QStringList keyWords;
    };
    for (const Case &c : {Case{same, QStringLiteral("Freq. in same"), {}},
                          Case{study,
                               QStringLiteral("Freq. in study"),
                               {QStringLiteral("beta"), QStringLiteral("r02")}}}) {
        T_WholeVocablerHolder h;
        TSalientaRunOutcome outcome;
        ASSERT_TRUE(h.ComparedVocablers(c.study, same, 1, outcome));
        TGridHeaderList &headings = h.KeyWordList()->GridHeadings();
        EXPECT_EQ(headings.GetDatum(lxslcol::Freq).text, c.studyColumn);
        EXPECT_EQ(headings.GetDatum(lxslcol::RefFreq).text, QStringLiteral("Freq. in same"));
        QStringList words = h.KeyWordList()->WordsAsStringList();
        words.sort();
        EXPECT_EQ(words, c.keyWords);
    }
}

} // namespace vocabler_holder_runs_test
