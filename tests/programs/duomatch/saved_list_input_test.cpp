// A word list saved by the word-list tool as duomatch's input: the same results as the same
// words given as a tab-separated text, the temporary text removed, and a damaged list refused.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/paths.h"
#include "programs/duomatch/minimal_pairs_run.h"
#include "programs/duomatch/saved_word_list_input.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using duomatch::MinimalPairsSettings;
using duomatch::TMinimalPairsRun;
using Outcome = duomatch::TMinimalPairsRun::Outcome;

namespace {

// Words that meet every rule, with frequencies inside and outside the run's limits.
const QList<std::pair<QString, int>> kWords = {
    {QStringLiteral("stare"), 4},  {QStringLiteral("start"), 9},
    {QStringLiteral("starts"), 2}, {QStringLiteral("tears"), 3},
    {QStringLiteral("taser"), 1},  {QStringLiteral("stair"), 6},
    {QStringLiteral("saint"), 12}, {QStringLiteral("stain"), 5},
    {QStringLiteral("satin"), 8},  {QStringLiteral("Stars"), 7},
    {QStringLiteral("rates"), 10}, {QStringLiteral("r\u00e9sum\u00e9"), 2},
    {QStringLiteral("resume"), 3}, {QStringLiteral("ab"), 5},
    {QStringLiteral("strain"), 1},
};

// The tests share one pair of file names from the fixture, so a later write to the input or output
// replaces what an earlier step left there.
class SavedListInput : public ::testing::Test
{
protected:
    // A max_freq of 10 puts saint, with 12, above the limit and rates, with 10, exactly on it.
    void SetUp() override
    {
        settings.input_name = home.file(QStringLiteral("words.lst"));
        settings.output_name = home.file(QStringLiteral("pairs.txt"));
        settings.anagrams = true;
        settings.max_freq = 10;
    }
    // saveWordList leaves duomatch as the current tool; without the reset that would carry over
    // into later tests.
    void TearDown() override { SetCurrentTool(0); }

    // Saves the words as the word-list tool does and gives them in the saved list's order.
    QList<std::pair<QString, int>> saveWordList(const QString &path)
    {
        // The list is built and saved under tool 0, and duomatch is made current afterwards for
        // the run that reads it.
        SetCurrentTool(0);
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        for (const auto &[word, freq] : kWords)
            list.AddEntry({1, freq, 0, word, {}, {}});
        list.DoASort(-1, 0, list.Count() - 1);
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 0));
        SetCurrentTool(lxtool::duomatch);
        // Read back after the sort, because the rows of the saved list follow the sorted order and
        // not that of kWords.
        QList<std::pair<QString, int>> order;
        for (int i = 0; i < list.Count(); ++i)
            order.append({list.At(i)->data.word, list.At(i)->data.freq});
        return order;
    }

    // An empty answer is the proof that a run removed its temporary text, so files under this name
    // pattern must not be left by other steps.
    QStringList leftoverTexts() const
    {
        return QDir(lx::SuiteRuntimeDir()).entryList({QStringLiteral("duomatch_*")}, QDir::Files);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    MinimalPairsSettings settings;
};

TEST_F(SavedListInput, GivesTheSameResultsAsTheSameWordsAsText)
{
    const QList<std::pair<QString, int>> order = saveWordList(settings.input_name);

    // Chosen as input, the saved list offers its grid as text: a heading line, then per row
    // the row number, the word and its frequency.
    QString offered;
    QStringList offeredLines;
    TMinimalPairsRun fromList;
    // The header carries the date, so both runs get the same fixed one; otherwise the byte
    // comparison below could fail when the day changes.
    fromList.locale = QLocale::c();
    fromList.today = QDate(2024, 3, 5);
    // The offered text has to be read inside the hook, since it is gone once Compute returns. The
    // first checks pin the values proposed on entry, before they are replaced.
    fromList.hooks.choose_columns_and_rows = [&](const QString &name, int &first_row,
                                                 int &word_column) {
        EXPECT_EQ(first_row, 4);
        EXPECT_EQ(word_column, 1);
        offered = name;
        offeredLines = TMinimalPairsRun::SplitLines(
            TMinimalPairsRun::DecodeInput(lxtest::FileBytes(name), 1252));
        // Both numbers are one-based here: row 2 passes over the heading, and column 2 is the word
        // because column 1 holds the row number.
        first_row = 2;
        word_column = 2;
        return true;
    };
    ASSERT_EQ(fromList.Compute(settings), Outcome::Saved);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    // Kept in memory now, because the second run writes to the same output name.
    const QByteArray listResults = lxtest::FileBytes(settings.output_name);

    // One heading and one row per entry. Asserted first, as the next checks index into the lines.
    ASSERT_EQ(offeredLines.size(), order.size() + 1);
    EXPECT_EQ(offeredLines[0].split(u'\t').mid(0, 3),
              (QStringList{lx::Res(u"_LXN"), lx::Res(u"_LXWord"), lx::Res(u"_LXFreq")}));
    // The closing tab ends the frequency, so that 4 cannot also match 40.
    EXPECT_TRUE(offeredLines[1].startsWith(QStringLiteral("1\t") + order[0].first + u'\t' +
                                           QString::number(order[0].second) + u'\t'));
    EXPECT_NE(offered, settings.input_name);
    EXPECT_FALSE(QFile::exists(offered));
    EXPECT_TRUE(leftoverTexts().isEmpty());

    // The same words as a tab-separated text under the same name.
    QString text;
    for (const auto &[word, freq] : order)
        text += word + u'\t' + QString::number(freq) + u'\n';
    // Overwrites the saved list under its own name, because the header names the input file and
    // both results must match byte for byte.
    ASSERT_TRUE(lxtest::WriteFileBytes(settings.input_name, text.toUtf8()));
    TMinimalPairsRun fromText;
    fromText.locale = QLocale::c();
    fromText.today = QDate(2024, 3, 5);
    // This text has no heading, so reading starts at row 1, and the word is in the first column,
    // so the proposed column is left as it is.
    fromText.hooks.choose_columns_and_rows = [](const QString &, int &first_row, int &) {
        first_row = 1;
        return true;
    };
    ASSERT_EQ(fromText.Compute(settings), Outcome::Saved);
    const QByteArray textResults = lxtest::FileBytes(settings.output_name);

    EXPECT_EQ(listResults, textResults);
    // Header, closing line and pairs of several rules.
    const QString results = TMinimalPairsRun::DecodeInput(listResults, 1252);
    // The header takes fifteen lines and the closing line one, so a count above 16 asks for more
    // than an empty result would give.
    EXPECT_GT(TMinimalPairsRun::SplitLines(results).size(), 16);
    EXPECT_TRUE(results.contains(QStringLiteral("[Anag.]")));
    EXPECT_TRUE(results.contains(QStringLiteral("[Insert]")));
}

TEST_F(SavedListInput, DamagedSavedListIsReportedAndLeavesNothingBehind)
{
    saveWordList(settings.input_name);
    const QByteArray whole = lxtest::FileBytes(settings.input_name);
    // Cutting 300 bytes off the end leaves the beginning intact, so the file still starts like a
    // saved list and the damage shows only further on.
    ASSERT_TRUE(lxtest::WriteFileBytes(settings.input_name, whole.left(whole.size() - 300)));

    TMinimalPairsRun run;
    bool asked = false;
    // Returns true so that the hook itself could not end the run: the failure has to come before
    // any question about columns.
    run.hooks.choose_columns_and_rows = [&](const QString &, int &, int &) {
        asked = true;
        return true;
    };
    EXPECT_EQ(run.Compute(settings), Outcome::ReadFailed);
    EXPECT_FALSE(asked);
    // Exactly one message: the failure is reported, and not a second time further up.
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_FALSE(QFile::exists(settings.output_name));
    EXPECT_TRUE(leftoverTexts().isEmpty());
}

TEST_F(SavedListInput, OnlySavedWordListsAreTurnedIntoText)
{
    // The name still ends in .lst, so it is the content that keeps both functions from making a
    // text.
    ASSERT_TRUE(lxtest::WriteFileBytes(settings.input_name, "stare\t4\n"));
    EXPECT_TRUE(duomatch::SavedListAsTextForRun(settings.input_name).isEmpty());
    EXPECT_TRUE(duomatch::SavedListToTempText(settings.input_name).isEmpty());

    saveWordList(settings.input_name);
    const QString made = duomatch::SavedListAsTextForRun(settings.input_name);
    // Asserted, because the checks below need a real file name.
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(QFile::exists(made));
    EXPECT_TRUE(made.startsWith(lx::SuiteRuntimeDir()));
    // The text holds the user's words, so neither the group nor others may read it.
    EXPECT_EQ(QFile(made).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // Called directly, without a run around it, the function leaves the file in place, so the test
    // removes it itself.
    QFile::remove(made);
}

} // namespace
