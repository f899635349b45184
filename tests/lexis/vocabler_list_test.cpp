// The word list's entries, import, merge, saved-form details and grid values.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList wordsOf(const TLXVocabler &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.At(i) ? list.At(i)->data.word : QStringLiteral("<none>"));
    return out;
}

class VocablerList : public ::testing::Test
{
protected:
    // The fixture's members are constructed before SetUp runs, so the tool is chosen with this
    // test's own suite home already in place.
    void SetUp() override { SetCurrentTool(0); }

    // Each test has its own suite home, so its settings start at their defaults.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// ---------------------------------------------------------------------------------------------
// Entry records of older versions and widths.

struct EntryRecordRow
{
    const char *name;
    int version;
    bool unicode;
    std::function<void(QIODevice &)> write;
    // When this is false only the failed read is checked, and the expected values below it are not
    // looked at. That is why the failing rows leave them empty.
    bool ok;
    const char16_t *word;
    const char16_t *prefix;
    const char16_t *suffix;
    float dispersion;
};

class VocablerEntryRecord : public ::testing::TestWithParam<EntryRecordRow>
{
};

// Writes one record by hand in the layout of the row's version and reads it back through an entry.
// The entry is given the list, which carries the version and the width, so both are set on the
// list before the read.
TEST_P(VocablerEntryRecord, ReadsAsItsVersionStoredIt)
{
    const EntryRecordRow &row = GetParam();
    TLXVocabler list(nullptr);
    list.SetVersionNumber(row.version);
    list.SetUnicode(row.unicode);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        row.write(out);
    }
    // The writing buffer ended with its block, so the bytes are complete before a second buffer
    // opens the same array.
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TVocablerEntry e(&list, nullptr);
    EXPECT_EQ(e.ReadFromStream(in), row.ok);
    if (!row.ok)
        return;
    EXPECT_EQ(e.data.n_texts, 2);
    EXPECT_EQ(e.data.freq, 9);
    EXPECT_EQ(e.data.word, QString::fromUtf16(row.word));
    EXPECT_EQ(e.data.prefix, QString::fromUtf16(row.prefix));
    EXPECT_EQ(e.data.suffix, QString::fromUtf16(row.suffix));
    EXPECT_FLOAT_EQ(e.data.dispersion, row.dispersion);
    // The read has to use up the record exactly. In a list the records follow one another, so a
    // byte left over or taken too many would shift each entry after it.
    EXPECT_EQ(in.bytesAvailable(), 0);
}

// A failed ASSERT here leaves only this helper, not the test that called it. The row's writer then
// goes on, but the test still counts as failed.
void counts(QIODevice &s)
{
    ASSERT_TRUE(lx::writeLE<std::int32_t>(s, 2) && lx::writeLE<std::int32_t>(s, 9));
}

// Each record begins with two 32-bit counts, texts and then frequency. The version 10 row adds
// only the word, the version 21 row adds prefix and suffix after it, and the version 24 rows put a
// 4-byte dispersion between the counts and the word. The two failing rows stop early, one after 4
// of the 8 bytes of counts and one before the suffix.
const EntryRecordRow kEntryRecords[] = {
    {"Version10WordOnly", 10, true,
     [](QIODevice &s) {
         counts(s);
         ASSERT_TRUE(WriteUnknownLengthPointer(s, QStringLiteral("w\u00f6rd"), true));
     },
     true, u"w\u00f6rd", u"", u"", 0},
    {"Version21Affixes", 21, true,
     [](QIODevice &s) {
         counts(s);
         ASSERT_TRUE(WriteUnknownLengthPointer(s, QStringLiteral("done"), true) &&
                     WriteUnknownLengthPointer(s, QStringLiteral("un"), true) &&
                     WriteUnknownLengthPointer(s, QStringLiteral("s"), true));
     },
     true, u"done", u"un", u"s", 0},
    {"Version24Dispersion", 24, true,
     [](QIODevice &s) {
         counts(s);
         ASSERT_TRUE(lx::writeLE(s, 0.75f));
         ASSERT_TRUE(WriteUnknownLengthPointer(s, QString(), true) &&
                     WriteUnknownLengthPointer(s, QString(), true) &&
                     WriteUnknownLengthPointer(s, QString(), true));
     },
     true, u"", u"", u"", 0.75f},
    {"EightBitList", 24, false,
     [](QIODevice &s) {
         // The last argument of each text written below is false to match the list's width. A text
         // written in one width and read in the other would be split at the wrong units.
         counts(s);
         ASSERT_TRUE(lx::writeLE(s, 0.0f));
         ASSERT_TRUE(WriteUnknownLengthPointer(s, QStringLiteral("caf\u00e9"), false) &&
                     WriteUnknownLengthPointer(s, QString(), false) &&
                     WriteUnknownLengthPointer(s, QString(), false));
     },
     true, u"caf\u00e9", u"", u"", 0},
    {"ShortCounts", 24, true, [](QIODevice &s) { ASSERT_TRUE(lx::writeLE<std::int32_t>(s, 2)); },
     false, u"", u"", u"", 0},
    {"MissingSuffix", 21, true,
     [](QIODevice &s) {
         counts(s);
         ASSERT_TRUE(WriteUnknownLengthPointer(s, QStringLiteral("done"), true) &&
                     WriteUnknownLengthPointer(s, QStringLiteral("un"), true));
     },
     false, u"", u"", u"", 0},
};

INSTANTIATE_TEST_SUITE_P(Versions, VocablerEntryRecord, ::testing::ValuesIn(kEntryRecords),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(VocablerList, EntryTextAccessors)
{
    TLXVocabler list(nullptr);
    const int i =
        list.AddEntry({3, 7, 0, QStringLiteral("done"), QStringLiteral("un"), QStringLiteral("s")});
    TVocablerEntry &e = *list.At(i);
    // The length takes in the affixes: 2 for "un", 4 for "done" and 1 for "s" make 7.
    EXPECT_EQ(e.MainWordLength(), 7);
    EXPECT_EQ(e.GetAWordPlusAffixesAsString(0, lxcolkind::Word), QStringLiteral("undones"));
    EXPECT_EQ(e.GetAWordAsString(0, lxcolkind::Frequency), QStringLiteral("7"));
    EXPECT_EQ(e.GetAWordAsString(0, lxcolkind::Texts), QStringLiteral("3"));
    EXPECT_EQ(e.GetAPrefixAsString(lxcolkind::Word), QStringLiteral("un"));
    // The affixes belong to the word column alone, so asking for the prefix of a number column
    // gives an empty text.
    EXPECT_TRUE(e.GetAPrefixAsString(lxcolkind::Frequency).isEmpty());

    // Text that is no number sets the frequency to 0 instead of keeping the 7, and it still marks
    // the list as edited.
    e.SetAWordAsString(0, lxcolkind::Frequency, QStringLiteral("not a number"));
    EXPECT_EQ(e.data.freq, 0);
    EXPECT_NE(list.Modifications() & lxmod::bit(lxmod::Edited), 0);
    // Blanks around a number are accepted, so " 12 " gives 12.
    e.SetAWordAsString(0, lxcolkind::Texts, QStringLiteral(" 12 "));
    EXPECT_EQ(e.data.n_texts, 12);
    e.SetAWordAsString(0, lxcolkind::Category, QStringLiteral("verbs"));
    EXPECT_EQ(e.GetAWordAsString(0, lxcolkind::Category), QStringLiteral("verbs"));

    // Two blanks in a row make no empty word between them, so the count is 3 and not 4.
    e.data.word = QStringLiteral("in  the end");
    EXPECT_EQ(e.WordsInMainWord(), 3);
    list.AddASpaceToWordNumber(i);
    list.AddASpaceToWordNumber(i);
    // The list has one entry, so index 5 is out of range and has to change nothing. The two calls
    // before it each add one zero-width space, U+200B, at the end of the word.
    list.AddASpaceToWordNumber(5);
    EXPECT_EQ(e.data.word, QStringLiteral("in  the end\u200b\u200b"));

    // An 8-bit list keeps a text's bytes in the system's code page.
    TLXVocabler narrow(nullptr);
    narrow.SetUnicode(false);
    narrow.AddEntry({});
    // In code page 1252 the three characters become the bytes E9, 80 and a question mark. Read
    // back one byte to a character, 80 appears as U+0080. The conversion below turns it into the
    // euro sign again, but the Chinese character was already lost to the question mark.
    narrow.At(0)->SetAPrefixAsString(0, lxcolkind::Word, QStringLiteral("\u00e9\u20ac\u4e00"));
    EXPECT_EQ(narrow.At(0)->data.prefix, QStringLiteral("\u00e9\u0080?"));
    narrow.At(0)->ConvertEntryToUnicode(1252);
    EXPECT_EQ(narrow.At(0)->data.prefix, QStringLiteral("\u00e9\u20ac?"));
}

TEST_F(VocablerList, TaggedWordsAreMarked)
{
    TLXVocabler list(nullptr);
    // Here the word alone is "p>" and the prefix is "<", so the entry is a tag only when the
    // affixes are joined to it. "<half" opens a tag without closing it and is left alone.
    list.AddEntry({1, 1, 0, QStringLiteral("p>"), QStringLiteral("<"), {}});
    list.AddEntry({1, 1, 0, QStringLiteral("word"), {}, {}});
    list.AddEntry({1, 1, 0, QStringLiteral("<half"), {}, {}});
    list.DeleteAllTaggedWords(true);
    EXPECT_TRUE(list.GetDeleted(0));
    EXPECT_FALSE(list.GetDeleted(1));
    EXPECT_FALSE(list.GetDeleted(2));
    // False turns the choice round: the untagged word is marked, and the mark set on the tagged
    // one by the call before is taken off. Entries are only marked, so the indices stay as they
    // were.
    list.DeleteAllTaggedWords(false);
    EXPECT_FALSE(list.GetDeleted(0));
    EXPECT_TRUE(list.GetDeleted(1));
}

// ---------------------------------------------------------------------------------------------

TEST_F(VocablerList, ImportCutsLongWordsAndCountsTheStatistics)
{
    TVocabler_settings_rec s{};
    // The whole record is stored again below, so it is read first to keep the settings this test
    // does not change.
    GetVocablerSettings(&s);
    s.min_word_length = 3;
    s.max_word_length = 10;
    SetVocablerSettings(s);
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(0);
    const TWordFrequencyLines lines = {{QStringLiteral("internationalisation"), 4},
                                       {QStringLiteral("at"), 9},
                                       {QStringLiteral("dog"), 5},
                                       {QStringLiteral("cat"), 2}};
    // "at" is under the minimum of 3 and goes with its 9 hits. The other three sum to 4 + 5 + 2 =
    // 11, and the larger given total of 100 is taken as the number of tokens.
    EXPECT_EQ(list.ImportDataFromStringList(lines, 100), 100);
    // With a maximum of 10, the 20-letter word keeps 9 letters and gets a "+".
    EXPECT_EQ(wordsOf(list), (QStringList{QStringLiteral("cat"), QStringLiteral("dog"),
                                          QStringLiteral("internati+")}));
    const TOne_text_stats_rec &overall = h.StatsList()->Overall_stats;
    EXPECT_EQ(overall.Int(lxstats::Types), 3);
    EXPECT_EQ(overall.Int(lxstats::Tokens), 100);
    // Lengths are weighted by frequency: "dog" and "cat" give 5 + 2 at length 3. The long word is
    // counted at its cut length of 10. These counts sum to 11, although the tokens stand at 100.
    EXPECT_EQ(overall.LengthCount(3), 7);
    EXPECT_EQ(overall.LengthCount(10), 4);
    EXPECT_EQ(overall.file_name, lx::Res(u"_LXimported"));
    ASSERT_EQ(h.MainNotes().size(), 2);
    EXPECT_TRUE(h.MainNotes().at(0).startsWith(
        lx::FormatRes(u"_LXImportedByUser", {lx::FormatRes(u"_LXXList", {lx::Res(u"_LXWord")})})));
    EXPECT_EQ(list.fFreqNums.size(), 3u);

    // The frequencies' sum wins over a smaller given total.
    EXPECT_EQ(list.ImportDataFromStringList(lines, 1), 11);
}

TEST_F(VocablerList, MergeAddsSharedWordsAndMovesNewOnes)
{
    T_WholeVocablerHolder h;
    TLXVocabler &mine = *h.MainListOfKind(0);
    mine.AddEntry({2, 10, 0, QStringLiteral("the"), {}, {}});
    mine.AddEntry({1, 3, 0, QStringLiteral("cat"), {}, {}});
    mine.AddEntry({1, 1, 0, QStringLiteral("cats"), {}, {}});
    // Join puts the second entry under the first and leaves the positions as they are until Pack.
    // The other list depends on this too: its second join still uses positions 3 and 4 of the
    // unpacked list.
    ASSERT_TRUE(mine.Join(1, 2, uNotUndoable));
    mine.Pack();

    TLXVocabler other(nullptr);
    other.AddEntry({1, 5, 0, QStringLiteral("The"), {}, {}});
    other.AddEntry({1, 4, 0, QStringLiteral("dog"), {}, {}});
    other.AddEntry({1, 2, 0, QStringLiteral("dogs"), {}, {}});
    other.AddEntry({1, 6, 0, QStringLiteral("cat"), {}, {}});
    other.AddEntry({1, 2, 0, QStringLiteral("cats"), {}, {}});
    other.AddEntry({1, 1, 0, QStringLiteral("cat"), QStringLiteral("wild"), {}});
    ASSERT_TRUE(other.Join(1, 2, uNotUndoable));
    ASSERT_TRUE(other.Join(3, 4, uNotUndoable));
    other.Pack();

    // Not case-sensitive by default: "The" is "the".
    ASSERT_TRUE(mine.MergeWith(other));
    EXPECT_EQ(wordsOf(mine),
              (QStringList{QStringLiteral("cat"), QStringLiteral("cat"), QStringLiteral("dog"),
                           QStringLiteral("dogs"), QStringLiteral("the")}));
    const int the = mine.Find_WordStr(QStringLiteral("the"), false);
    ASSERT_GE(the, 0);
    EXPECT_EQ(mine.At(the)->data.freq, 15);
    EXPECT_EQ(mine.At(the)->data.n_texts, 3);
    // Two entries are spelled "cat", and the test does not rely on which comes first. The one
    // without a prefix is the plain word.
    const int cat = mine.At(0)->data.prefix.isEmpty() ? 0 : 1;
    // Only plain "cat" is added, 3 + 6 = 9. The entry with the prefix "wild" is a different word
    // and stays apart. The joined forms are merged too, so "cats" becomes 1 + 2 = 3 under "cat".
    EXPECT_EQ(mine.At(cat)->data.freq, 9);
    ASSERT_EQ(mine.GetJoinListAndDetails(cat).size(), 1u);
    EXPECT_EQ(mine.GetJoinListAndDetails(cat)[0]->MainWordFrequency(), 3);
    EXPECT_EQ(mine.At(1 - cat)->data.prefix, QStringLiteral("wild"));
    // Moved with no entry to join under, a form becomes a word of the list.
    EXPECT_EQ(mine.At(3)->data.freq, 2);
    // New words are moved, not copied. Of the four packed entries, "dog" and the prefixed "cat"
    // have gone to the other list, and the two whose numbers were added remain.
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(mine.fFreqNums.size(), 5u);

    // Case-sensitive settings keep "The" apart.
    TVocabler_settings_rec s{};
    GetVocablerSettings(&s);
    s.case_sensitive = 1;
    SetVocablerSettings(s);
    TLXVocabler more(nullptr);
    more.AddEntry({1, 1, 0, QStringLiteral("The"), {}, {}});
    ASSERT_TRUE(mine.MergeWith(more));
    EXPECT_EQ(mine.Count(), 6);
}

// ---------------------------------------------------------------------------------------------

struct ClusterRow
{
    const char *name;
    std::uint8_t omitPlain;
    std::uint8_t omitStarred;
    // The words expected after reading back, in the order the list gives them.
    QStringList saved;
};

class VocablerClusters : public VocablerList, public ::testing::WithParamInterface<ClusterRow>
{
};

TEST_P(VocablerClusters, LeftOutAsTheIndexSettingsAsk)
{
    const ClusterRow &row = GetParam();
    TVocablerIndexSettings index{};
    // Each switch is one byte, found at its own offset from the start of the cluster block. The
    // record starts as zeros, so the switches a row does not name are off.
    index.bytes[lxindexsett::ClusterBlock + lxindexsett::OmitPlainClusters] = row.omitPlain;
    index.bytes[lxindexsett::ClusterBlock + lxindexsett::OmitStarredClusters] = row.omitStarred;
    SetVocablerIndexSettings(index);

    TLXVocabler list(nullptr);
    list.AddEntry({1, 3, 0, QStringLiteral("of * the"), {}, {}});
    list.AddEntry({1, 2, 0, QStringLiteral("of the"), {}, {}});
    list.AddEntry({1, 1, 0, QStringLiteral("word"), {}, {}});
    // The list is sorted before saving, so an order of three entries goes into the file even when
    // fewer entries are saved.
    list.DoASort(-1, 0, list.Count() - 1);
    QByteArray bytes;
    QBuffer out(&bytes);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(list.SaveToStream(out));
    out.close();

    TLXVocabler back(nullptr);
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(back.ReadFromStream(in));
    EXPECT_EQ(wordsOf(back), row.saved);
    // The reader learns how many entries were left out: 1 when one kind of cluster is omitted, 2
    // when both are.
    EXPECT_EQ(back.StoredListInfo().Info().not_for_saving, 3 - row.saved.size());
    // The order saved for three entries no longer fits: it is made again.
    EXPECT_EQ(back.fFreqNums.size(), size_t(row.saved.size()));
}

// A cluster with a star counts only as starred, so omitting the plain ones keeps "of * the". The
// single word stays in each row.
const ClusterRow kClusterRows[] = {
    {"KeepAll",
     0,
     0,
     {QStringLiteral("of * the"), QStringLiteral("of the"), QStringLiteral("word")}},
    {"OmitPlainClusters", 1, 0, {QStringLiteral("of * the"), QStringLiteral("word")}},
    {"OmitStarredClusters", 0, 1, {QStringLiteral("of the"), QStringLiteral("word")}},
    {"OmitBoth", 1, 1, {QStringLiteral("word")}},
};

INSTANTIATE_TEST_SUITE_P(Rows, VocablerClusters, ::testing::ValuesIn(kClusterRows),
                         [](const auto &row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(VocablerList, GridValuesAndTexts)
{
    T_WholeVocablerHolder h;
    TLXStatsList &stats = *h.StatsList();
    for (const char *name : {"/t/1.txt", "/t/2.txt", "/t/3.txt", "/t/4.txt"}) {
        TOne_text_stats_rec rec;
        rec.file_name = QString::fromLatin1(name);
        // Four texts of 250 tokens make a total of 1000, the base of the percentages below once
        // the totals are computed.
        rec.SetInt(lxstats::Tokens, 250);
        stats.AddText(rec);
    }
    stats.ComputeTotalWordStats();
    TLXVocabler &list = *h.MainListOfKind(0);
    list.StoredListInfo().Set(lxstored::HasDispersion, false);
    list.AddEntry({2, 50, 0.5f, QStringLiteral("go"), {}, {}});
    list.AddEntry({1, 3, 0, QStringLiteral("goes"), {}, {}});
    list.AddEntry({1, 2, 0, QStringLiteral("went"), {}, {}});
    list.AddEntry({1, 8, 0, QStringLiteral("of * the"), {}, {}});
    list.AddEntry({1, 1, 0, QStringLiteral("the"), {}, {}});
    ASSERT_TRUE(list.Join(0, 1, uNotUndoable));
    ASSERT_TRUE(list.Join(0, 2, uNotUndoable));
    ASSERT_TRUE(list.Join(3, 4, uNotUndoable));
    // After packing, row 0 is "go" with "goes" and "went" under it, and row 1 is "of * the" with
    // "the" under it.
    list.Pack();

    auto value = [&](int column, int row) { return list.NumericalData(column, row).value; };
    EXPECT_FLOAT_EQ(value(lxvoccol::N, 0), 1);
    EXPECT_FLOAT_EQ(value(lxvoccol::Word, 0), lxvoccol::NotApplicable);
    EXPECT_FLOAT_EQ(value(lxvoccol::Frequency, 0), 50);
    // 50 of 1000 tokens is 5 percent, and 2 of the 4 texts is 50 percent. Both leave out the
    // joined forms.
    EXPECT_FLOAT_EQ(value(lxvoccol::FrequencyPercent, 0), 5);
    EXPECT_EQ(list.NumericalData(lxvoccol::FrequencyPercent, 0).display_kind, lxvoccol::Percent);
    EXPECT_FLOAT_EQ(value(lxvoccol::Texts, 0), 2);
    EXPECT_FLOAT_EQ(value(lxvoccol::TextsPercent, 0), 50);
    // The entry holds 0.5, but the list says it has no dispersion, so the value is withheld until
    // that flag is set further down.
    EXPECT_FLOAT_EQ(value(lxvoccol::Dispersion, 0), lxvoccol::NotApplicable);
    // The lemma column adds the forms to the entry's own frequency: 50 + 3 + 2 = 55.
    EXPECT_FLOAT_EQ(value(lxvoccol::Lemmas, 0), 55);
    // A cluster with "*" counts only its forms.
    EXPECT_FLOAT_EQ(value(lxvoccol::Lemmas, 1), 1);
    EXPECT_FLOAT_EQ(value(9, 0), lxvoccol::NotApplicable);
    EXPECT_FLOAT_EQ(value(lxvoccol::Frequency, 7), lxvoccol::NotApplicable);

    // The same share is now given per million, 50 / 1000 * 1000000 = 50000. The switch is global,
    // so it is turned back at once for the checks that follow.
    SetDisplayWordsPerMillion(true);
    EXPECT_FLOAT_EQ(value(lxvoccol::FrequencyPercent, 0), 50000);
    SetDisplayWordsPerMillion(false);
    list.StoredListInfo().Set(lxstored::HasDispersion, true);
    EXPECT_FLOAT_EQ(value(lxvoccol::Dispersion, 0), 0.5f);

    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(lxvoccol::Lemmas, row, lxvoccol::PlainView).text,
              QStringLiteral("[50] go [3] goes [2] went"));
    // The drawn cell includes the joined forms, 55 and 5.5 percent, where NumericalData gave 50
    // and 5 for the same row. Its dispersion is not applicable either, although NumericalData has
    // just given 0.5.
    EXPECT_DOUBLE_EQ(list.DrawgridDataRec(lxvoccol::Frequency, row, lxvoccol::PlainView).value, 55);
    EXPECT_DOUBLE_EQ(
        list.DrawgridDataRec(lxvoccol::FrequencyPercent, row, lxvoccol::PlainView).value, 5.5);
    EXPECT_DOUBLE_EQ(list.DrawgridDataRec(lxvoccol::Dispersion, row, lxvoccol::PlainView).value,
                     lxvoccol::NotApplicable);
    list.At(0)->SetCategoryString(QStringLiteral("verb"));
    EXPECT_EQ(list.DrawgridDataRec(lxvoccol::Set, row, lxvoccol::PlainView).text,
              QStringLiteral("verb"));

    ASSERT_TRUE(h.ComputedRankOrdersOfWords());
    EXPECT_EQ(list.fRankOrders, (std::vector<std::int32_t>{0, 1}));
    // The second argument says whether joined forms are added. A row past the end counts as 0.
    EXPECT_EQ(list.CorrectFreq(0, false), 50);
    EXPECT_EQ(list.CorrectFreq(0, true), 55);
    EXPECT_EQ(list.CorrectFreq(9, true), 0);
    list.RecomputeTokens();
    // The recount sums the entries' own frequencies, 50 + 8 = 58, without the forms under them.
    EXPECT_EQ(stats.Overall_stats.Int(lxstats::RecountedTokens), 58);
}

} // namespace
