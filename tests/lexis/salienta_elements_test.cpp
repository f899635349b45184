// Key-words runs over word lists of different text formats, the headings and modification a
// run leaves on its key-word list, and the seeds of the workbook's summary tree.

#include "lexis/salienta_holder.h"
#include "lexis/salienta_workbook.h"
#include "lexis/vocabler_holder.h"
#include "model/general_trees.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/lexis/one_text_word_list.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

// "cœur" as an 8-bit list of code page 1252 holds it (one character per byte) and in UTF-16.
const QString kHeart8 = QString::fromLatin1("c\x9C"
                                            "ur");
const QString kHeart16 = QStringLiteral("c\u0153ur");

class SalientaElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 2;
        Global_run_without_error_messages = false;
        SetSystemAnsiCodePage(1252);
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutFloat(s, lxsalsett::MaxP, 0.01f);
        SetSalientaSettings(2, s);
    }
    void TearDown() override
    {
        current_tool_var = 0;
        global_panic_state = 0;
    }

    // A saved word list of one text; an 8-bit one holds its words a byte a character.
    QString wordList(const QString &name, const QList<std::pair<QString, int>> &counts,
                     bool unicode)
    {
        current_tool_var = 0;
        const QString path = home.file(name + QStringLiteral(".lst"));
        EXPECT_TRUE(lxtest::SaveOneTextWordList(path, name, counts, unicode, 1));
        current_tool_var = 2;
        return path;
    }

    // The reference: fifty words of 200 and the heart word 5 times.
    QString reference(bool unicode)
    {
        QList<std::pair<QString, int>> ref;
        for (int i = 0; i < 50; ++i)
            ref.append({QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 200});
        ref.append({unicode ? kHeart16 : kHeart8, 5});
        return wordList(unicode ? QStringLiteral("ref16") : QStringLiteral("ref8"), ref, unicode);
    }
    QString study(bool unicode)
    {
        return wordList(unicode ? QStringLiteral("study16") : QStringLiteral("study8"),
                        {{unicode ? kHeart16 : kHeart8, 300}, {QStringLiteral("r01"), 100}},
                        unicode);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

const TSalientaEntry *entryOf(const TSalientaList &SLs, const QString &word)
{
    for (int i = 0; i < SLs.Count(); ++i)
        if (SLs.At(i) && SLs.At(i)->word == word)
            return SLs.At(i);
    return nullptr;
}

TEST_F(SalientaElements, EightBitListsAreComparedInUtf16)
{
    struct Case
    {
        // The study lists of the run, in order, and the reference's width.
        QList<bool> studies;
        bool referenceUnicode;
        int mismatches;
    };
    // Two 8-bit lists are converted as well: the key words are UTF-16. The reference converted
    // for the first study list serves the second as it is.
    for (const Case &c : {Case{{false}, true, 1}, Case{{true}, false, 1}, Case{{false}, false, 0},
                          Case{{false, true}, false, 0}}) {
        const QString ref = reference(c.referenceUnicode);
        QStringList studies;
        for (const bool unicode : c.studies)
            studies << study(unicode);
        T_WholeSalientaHolder h;
        TSalientaRunOutcome outcome;
        h.ComputeSLs(studies, ref, {}, 0, 1, 1, 0, outcome);
        ASSERT_TRUE(outcome.ok);
        const TSalientaList &SLs = *h.SLs();
        EXPECT_EQ(SLs.TextFormatByte(), lxformat::Unicode);
        const TSalientaEntry *heart = entryOf(SLs, kHeart16);
        ASSERT_NE(heart, nullptr) << SLs.WordsAsStringList().join(u' ').toStdString();
        // Found in the reference list, not taken as a word only the study list has.
        EXPECT_EQ(heart->data.ref_freq, 5);
        EXPECT_EQ(heart->data.freq, 300);
        EXPECT_EQ(h.counters.format_mismatches, c.mismatches);
        EXPECT_EQ(h.counters.study_formats[lxformat::Unicode] +
                      h.counters.reference_formats[lxformat::Unicode],
                  c.mismatches);
    }
}

TEST_F(SalientaElements, RunLeavesTheUsersHeadingsAndAModificationThatMatters)
{
    T_WholeSalientaHolder h;
    // Settings changed after the holder was made are what the run's lists show.
    SetDefaultColumnVisible(lxlist::KeyWords, 7, false);
    SetBaseHeadingsWidth(2, 222);
    TSalientaRunOutcome outcome;
    h.ComputeSLs({study(true)}, reference(true), {}, 0, 1, 1, 0, outcome);
    ASSERT_TRUE(outcome.ok);
    const TGridHeaderList &headings = h.SLs()->GridHeadings();
    ASSERT_EQ(headings.Count(), CopyOfBaseHeadings(lxlist::KeyWords).Count());
    EXPECT_EQ(headings.GetDatum(1).pixel_size, 222);
    EXPECT_FALSE(headings.GetDatum(7).visible);
    EXPECT_TRUE(headings.GetDatum(8).visible);
    EXPECT_EQ(h.SLPlots()->GridHeadings().Count(), CopyOfBaseHeadings(lxslplot::ListKind).Count());

    EXPECT_EQ(h.SLs()->Modifications(), 8);
    EXPECT_TRUE(h.ModifiedLists().test(lxlist::KeyWords));
}

TEST(SalientaSummaryTree, SeedsAreNeverInTheOutputAndGiveWayToRealWords)
{
    TSLExcelTree tree;
    tree.Seed_Tree(true, 1033, 1252);
    tree.Seed_Tree(true, 1033, 1252);
    EXPECT_TRUE(tree.Seeded());
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_TRUE(tree.InOrder().isEmpty());

    const QString seed = TBase_Tree::GetASeedW(0, 1033);
    tree.Add(seed, 3, 1);
    tree.Add(QStringLiteral("alpha"), 5, 1);
    tree.Add(QStringLiteral("alpha"), 2, 1);
    tree.Add(QStringLiteral("alpha"), 4, 2);
    const QList<TSLExcelTree::Row> rows = tree.InOrder();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(tree.Count(), 2);
    for (const TSLExcelTree::Row &r : rows) {
        if (r.word == seed) {
            EXPECT_EQ(r.total, 3);
            EXPECT_EQ(r.lists, 1);
        } else {
            EXPECT_EQ(r.word, QStringLiteral("alpha"));
            EXPECT_EQ(r.total, 11);
            EXPECT_EQ(r.lists, 2);
        }
    }
}

} // namespace
