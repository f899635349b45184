// The saved word-list file: a whole holder saved and read back, the body's layout, which list
// kinds save, and damaged files that must fail cleanly.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Every entry as "prefix|word|suffix freq texts dispersion", in list order.
QStringList entriesOf(const TLXVocabler &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TVocablerEntry *e = list.At(i);
        // A place without an entry still takes a position, so a difference in order or in gaps
        // shows up in the comparison.
        out.append(e ? QStringLiteral("%1|%2|%3 %4 %5 %6")
                           .arg(e->data.prefix, e->data.word, e->data.suffix)
                           .arg(e->data.freq)
                           .arg(e->data.n_texts)
                           .arg(double(e->data.dispersion))
                     : QStringLiteral("<none>"));
    }
    return out;
}

// A saved list read as a batch reads a zipped one: from its bytes in a buffer.
bool readFromMemory(QByteArray bytes, T_WholeVocablerHolder &h)
{
    // The buffer works on this function's own copy of the bytes, which lives until the read is
    // over.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    TCheckSignature header{};
    // The signature is read first because it stands at the front; this leaves the buffer at the
    // body, where ReadWholeFromStream goes on. A short header or another tool's signature ends
    // here.
    if (!ReadCheckSignature(buffer, header) || header.signature != CurrentSignature(0))
        return false;
    h.SetCheck(header);
    return h.ReadWholeFromStream(buffer);
}

class VocablerFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The signature written to a file depends on the current tool, and these tests read with
        // tool 0 unless they say otherwise.
        SetCurrentTool(0);
        TTextsett_rec32 text{};
        // The current settings are fetched first, so just the language fields change.
        GetTextSettings(&text);
        text.lang.lcid = 1033;
        // Seven letters and the closing zero, two bytes each, make 16.
        std::memcpy(text.lang.name, u"English", 16);
        SetTextSettings(text);
    }
    void TearDown() override
    {
        // One test switches to tool 1; the tool is global and would carry over to the next test.
        SetCurrentTool(0);
        global_panic_state = 0;
    }

    // A holder with affixed, clustered and joined entries, dispersion, statistics, notes and
    // settings, sorted by frequency.
    static void fill(T_WholeVocablerHolder &h)
    {
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        list.AddEntry({3, 120, 0.9f, QStringLiteral("the"), {}, {}});
        list.AddEntry({2, 40, 0.5f, QStringLiteral("be"), QStringLiteral("to "), {}});
        list.AddEntry({1, 12, 0, QStringLiteral("is"), {}, {}});
        list.AddEntry({2, 40, 0.25f, QStringLiteral("\u00e9t\u00e9"), {}, QStringLiteral("s")});
        list.AddEntry({1, 7, 0.1f, QStringLiteral("of the"), {}, {}});
        list.AddEntry({1, 2, 0, QStringLiteral("Zo\u00eb"), {}, {}});
        // Puts "is" (12) under "be" (40), which is why the combined frequency is later expected to
        // be 52.
        ASSERT_TRUE(list.Join(1, 2, uNotUndoable));
        // Removes the place left empty by the join, so six added entries become five, the number
        // the reading holder reports.
        list.Pack();
        list.Get(0)->SetCategoryString(QStringLiteral("article"));
        // The column and direction have to be set before the sort that uses them.
        list.Set1Sort(0, lxvoccol::Frequency, false);
        list.SetSortAscending(0, false);
        list.DoASort(-1, 0, list.Count() - 1);

        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/corpus/a.txt");
        text.SetInt(lxstats::Tokens, 181);
        text.SetInt(lxstats::Types, 5);
        text.AddToLengthCount(3, 120);
        h.StatsList()->AddText(text);
        // The same record goes in again under another name, so both texts have 181 tokens and the
        // total comes to 362.
        text.file_name = QStringLiteral("/corpus/b.txt");
        h.StatsList()->AddText(text);
        // Totals are worked out after both texts are in, otherwise they would miss one.
        h.StatsList()->ComputeTotalWordStats();
        h.StatsList()->Overall_stats.file_name = QStringLiteral("Overall");

        h.MainNotes() << QStringLiteral("made from two texts") << QStringLiteral("\tsecond");
        h.vocabler_settings.min_freq = 2;
        // Marks in reserved and spare bytes, which the round trip must bring back unchanged.
        h.vocabler_settings.reserved4[3] = 0x77;
        h.salienta_settings.bytes[200] = 9;
        h.vestigial_spare.fill(0x3C);

        // The fields hold different values, so two of them swapped in the file would show in the
        // byte comparison. The fractions are exact in binary.
        TSalienta_entry_rec rec{};
        rec.freq = 40;
        rec.ref_freq = 3;
        rec.keyness = 61.5f;
        rec.n_texts = 2;
        rec.BIC = 48.25f;
        rec.log_ratio = 3.5f;
        rec.other_n_texts = 1;
        h.KeyWordList()->AddSalientaEntry(rec, QStringLiteral("be"), QStringLiteral("to "));
    }

    // Each test has its own suite home, so its settings start at their defaults.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(VocablerFile, RoundTripKeepsEntriesOrderAndSettings)
{
    T_WholeVocablerHolder h;
    fill(h);
    const TLXVocabler &saved = *h.MainListOfKind(0);
    const QString path = home.file(QStringLiteral("words.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 500, 700, 96));

    // Starts at a value no list can report, so a callback that is not called is noticed.
    std::int32_t known = -1;
    T_WholeVocablerHolder back({}, [&](std::int32_t n) { known = n; });
    const T2_BooleanRec r = back.ReadWholeFromFile(path, 0);
    ASSERT_TRUE(r.ok);
    // True because the list has dispersion; a list without it reads with ok set and this flag
    // clear.
    EXPECT_TRUE(r.all_fields);
    EXPECT_EQ(known, 5);
    const TLXVocabler &list = *back.MainListOfKind(0);
    EXPECT_EQ(entriesOf(list), entriesOf(saved));
    EXPECT_EQ(list.fFreqNums, saved.fFreqNums);
    EXPECT_EQ(list.GetVersionNumber(), 24);
    EXPECT_EQ(list.StringKind(), 4);
    EXPECT_EQ(list.GetTextFormat(), lxformat::Unicode);
    EXPECT_EQ(list.SortSystem(0), lxvocsort::Frequency);
    EXPECT_FALSE(list.GetSortAscending(0));
    EXPECT_EQ(list.At(0)->GetCategory(), QStringLiteral("article"));
    // Asserted rather than expected, because the next line indexes the result.
    ASSERT_EQ(list.GetJoinListAndDetails(1).size(), 1u);
    EXPECT_EQ(list.GetJoinListAndDetails(1)[0]->MainWordOnly(), QStringLiteral("is"));
    // The head's own 40 and the 12 of the form joined under it.
    EXPECT_EQ(list.CorrectFreq(1, true), 52);
    EXPECT_TRUE(list.StoredListInfo().Has(lxstored::HasDispersion));
    EXPECT_TRUE(list.StoredListInfo().Has(lxstored::HasAffixes));
    EXPECT_TRUE(back.affix_display);
    EXPECT_EQ(list.smallest_freq, 2);
    EXPECT_EQ(list.largest_freq, 120);

    EXPECT_EQ(back.MainNotes(), h.MainNotes());
    // Compares raw bytes, so the mark in the reserved field is covered along with min_freq.
    EXPECT_EQ(std::memcmp(&back.vocabler_settings, &h.vocabler_settings, 24), 0);
    EXPECT_EQ(back.salienta_settings.bytes[200], 9);
    EXPECT_EQ(back.vestigial_spare, h.vestigial_spare);
    EXPECT_EQ(QString::fromUtf16(back.TextSettings().lang.name), QStringLiteral("English"));
    EXPECT_EQ(back.CheckHeight(), 500);
    const TSalientaList &keyWords = *back.KeyWordList();
    ASSERT_EQ(keyWords.Count(), 1);
    EXPECT_EQ(keyWords.At(0)->prefix + keyWords.At(0)->word, QStringLiteral("to be"));
    EXPECT_EQ(std::memcmp(&keyWords.At(0)->data, &h.KeyWordList()->At(0)->data, 44), 0);

    const TLXStatsList &stats = *back.StatsList();
    ASSERT_EQ(stats.Count(), 2);
    EXPECT_EQ(stats.StatsRowFullFilename(1), QStringLiteral("/corpus/b.txt"));
    // Both texts lie in the same folder, which is listed once.
    EXPECT_EQ(stats.folderlist, QStringList{QStringLiteral("/corpus")});
    EXPECT_EQ(stats.TotalTokens(), 362);
    EXPECT_EQ(stats.Overall_stats.file_name, QStringLiteral("Overall"));
    // The overall record comes back without length counts, although both texts keep their own 120
    // words of three letters.
    EXPECT_EQ(stats.Overall_stats.LengthCount(3), 0);
    EXPECT_EQ(static_cast<const TLXBaseStatsEntry *>(stats.Get(0))->fdata.LengthCount(3), 120);
    // The main, index and key-word lists, the statistics, the consistency list and its
    // relations.
    EXPECT_EQ(back.LXBaseLists().Count(), 6);
    // Reading must not leave a list looking changed.
    for (int i = 0; i < back.LXBaseLists().Count(); ++i)
        EXPECT_EQ(back.LXBaseLists().Items(i)->Modifications(), 0);

    // Once read, a list saves the same bytes however often it goes round.
    const QString again = home.file(QStringLiteral("again.lst"));
    ASSERT_TRUE(back.SaveToFile(again, 500, 700, 96));
    T_WholeVocablerHolder third;
    ASSERT_TRUE(third.ReadWholeFromFile(again, 0).ok);
    const QString thirdPath = home.file(QStringLiteral("third.lst"));
    ASSERT_TRUE(third.SaveToFile(thirdPath, 500, 700, 96));
    // The comparison is between the second and third files, both saved from lists that had been
    // read; the first file, saved from the list built in memory, is not part of it.
    EXPECT_EQ(lxtest::FileBytes(thirdPath), lxtest::FileBytes(again));
}

// The entries of a list in memory are taken straight from its bytes: the same list as from the
// file, in either string width.
TEST_F(VocablerFile, ListReadFromMemoryEqualsTheFilesList)
{
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode ? "UTF-16" : "8-bit");
        T_WholeVocablerHolder h;
        fill(h);
        TLXVocabler &saved = *h.MainListOfKind(0);
        if (!unicode) {
            // For the 8-bit pass both the string width and the text format are switched before
            // saving.
            saved.SetUnicode(false);
            saved.SetTextFormat(1);
            // The character U+009C fits in one byte, so it can be stored in the 8-bit list, and
            // both ways of reading must turn that byte into the same character.
            saved.At(0)->data.word = QStringLiteral("c\u009cur");
        }
        const QString path = home.file(QStringLiteral("words.lst"));
        ASSERT_TRUE(h.SaveToFile(path, 500, 700, 96));
        T_WholeVocablerHolder fromFile;
        ASSERT_TRUE(fromFile.ReadWholeFromFile(path, 0).ok);
        T_WholeVocablerHolder fromMemory;
        ASSERT_TRUE(readFromMemory(lxtest::FileBytes(path), fromMemory));

        const TLXVocabler &a = *fromFile.MainListOfKind(0);
        const TLXVocabler &b = *fromMemory.MainListOfKind(0);
        EXPECT_EQ(entriesOf(b), entriesOf(a));
        // 4 marks two-byte strings and 0 one-byte strings, so this confirms that the file was
        // saved in the intended width.
        EXPECT_EQ(b.StringKind(), unicode ? 4 : 0);
        EXPECT_EQ(b.fFreqNums, a.fFreqNums);
        EXPECT_EQ(b.smallest_freq, a.smallest_freq);
        EXPECT_EQ(b.largest_freq, a.largest_freq);
        EXPECT_EQ(b.StoredListInfo().Has(lxstored::HasDispersion),
                  a.StoredListInfo().Has(lxstored::HasDispersion));
        ASSERT_EQ(b.GetJoinListAndDetails(1).size(), 1u);
        EXPECT_EQ(fromMemory.KeyWordList()->Count(), 1);
        const QString first = home.file(QStringLiteral("file.lst"));
        const QString second = home.file(QStringLiteral("memory.lst"));
        // Saving both holders and comparing the files also catches differences that entriesOf does
        // not print, such as an entry's category.
        ASSERT_TRUE(fromFile.SaveToFile(first, 500, 700, 96));
        ASSERT_TRUE(fromMemory.SaveToFile(second, 500, 700, 96));
        EXPECT_EQ(lxtest::FileBytes(second), lxtest::FileBytes(first));
    }
}

// A damaged file whose language name fills its 51 characters without a closing zero: the name
// ends with its field and never takes in the characters of the fields after it.
TEST_F(VocablerFile, LanguageNameWithoutItsZeroEndsWithItsField)
{
    T_WholeVocablerHolder h;
    h.MainListOfKind(0)->AddEntry({1, 5, 0, QStringLiteral("word"), {}, {}});
    const QString path = home.file(QStringLiteral("name.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    QByteArray bytes = lxtest::FileBytes(path);
    // Header, extra stuff, empty parent name, settings, empty notes, then the text settings.
    const int name = 57 + 464 + 4 + 24 + 4 + 936;
    // The sum is 1489. Finding the start of "English" there in little-endian UTF-16 proves the
    // offset before anything is overwritten.
    ASSERT_EQ(bytes.mid(name, 4), QByteArray("E\0n\0", 4));
    // 51 characters of two bytes fill all 102 bytes of the field, its closing zero included.
    for (int i = 0; i < 51; ++i)
        bytes.replace(name + 2 * i, 2, QByteArray("N\0", 2));
    bytes.replace(name + 102, 2, QByteArray("X\0", 2)); // the two bytes after the field
    ASSERT_TRUE(lxtest::WriteFileBytes(path, bytes));

    T_WholeVocablerHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(path, 0).ok);
    // The import adds a note naming the language, which makes the name as it was read visible.
    back.MainListOfKind(0)->ImportDataFromStringList({{QStringLiteral("word"), 2}}, 2);
    ASSERT_FALSE(back.MainNotes().isEmpty());
    // Exactly 51 letters: a name read on past its field would have an "X" at the end.
    EXPECT_EQ(back.MainNotes().last(), lx::FormatRes(u"_LXLanguageUsed", {QString(51, u'N')}));
}

TEST_F(VocablerFile, ListWithoutDispersionReadsAsIncomplete)
{
    T_WholeVocablerHolder h;
    // Its dispersion of 0 is the only one in the list, so the list counts as having none. The list
    // made by fill also holds a zero, but beside other values, and does count as having
    // dispersion.
    h.MainListOfKind(0)->AddEntry({1, 5, 0, QStringLiteral("word"), {}, {}});
    const QString path = home.file(QStringLiteral("plain.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    T_WholeVocablerHolder back;
    const T2_BooleanRec r = back.ReadWholeFromFile(path, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.all_fields);
    const TStoredListInfoHolder &info = back.MainListOfKind(0)->StoredListInfo();
    EXPECT_FALSE(info.Has(lxstored::HasDispersion));
    EXPECT_TRUE(info.Has(lxstored::SomeDataFieldsMissing));
    EXPECT_TRUE(info.Has(lxstored::HasWords));
    EXPECT_FALSE(info.Has(lxstored::HasAffixes));
}

TEST_F(VocablerFile, OnlyTheWordListToolsSignatureIsAccepted)
{
    // Set before saving, so the file carries the signature of tool 1.
    SetCurrentTool(1);
    T_WholeVocablerHolder h;
    h.MainListOfKind(0)->AddEntry({1, 5, 0, QStringLiteral("word"), {}, {}});
    const QString path = home.file(QStringLiteral("other tool.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    T_WholeVocablerHolder back;
    EXPECT_FALSE(back.ReadWholeFromFile(path, 0).ok);
    // A refused file leaves no name behind, and the same holder can then read it as tool 1.
    EXPECT_TRUE(back.OpenedFilename.isEmpty());
    EXPECT_TRUE(back.ReadWholeFromFile(path, 1).ok);
}

TEST_F(VocablerFile, KindsThatWaitForTheirListsDoNotSave)
{
    // Kind 4 saves its consistency list, not the word list, and reads back as kind 4.
    T_WholeVocablerHolder h;
    h.MainListOfKind(0)->AddEntry({1, 5, 0, QStringLiteral("word"), {}, {}});
    // The kind decides what is written, so it is set before saving.
    h.SetListType(lxlist::DetailedConsistency);
    const QString consistency = home.file(QStringLiteral("consistency.dcl"));
    ASSERT_TRUE(h.SaveToFile(consistency, 0, 0, 0));
    T_WholeVocablerHolder readBack;
    ASSERT_TRUE(readBack.ReadWholeFromFile(consistency, 0).ok);
    EXPECT_EQ(readBack.ListType(), lxlist::DetailedConsistency);
    // The word added above did not go into the file.
    EXPECT_EQ(readBack.MainListOfKind(0)->Count(), 0);
    EXPECT_EQ(readBack.ConsistencyList()->Count(), 0);

    // A key-word kind without an index: its own stream with only the common part, which does
    // not read back as a word list.
    h.SetListType(lxlist::KeyWords);
    const QString keyWords = home.file(QStringLiteral("key words"));
    ASSERT_TRUE(h.SaveToFile(keyWords, 0, 0, 0));
    T_WholeVocablerHolder back;
    EXPECT_FALSE(back.ReadWholeFromFile(keyWords, 0).ok);
}

TEST_F(VocablerFile, EveryTruncationFailsCleanly)
{
    T_WholeVocablerHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("whole.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    const QByteArray whole = lxtest::FileBytes(path);
    const QString cut = home.file(QStringLiteral("cut.lst"));
    // The first 700 and the last 300 bytes are cut one by one, the middle in steps of seven. Seven
    // is odd, so those cuts fall at varying positions within two- and four-byte values. The loop
    // starts with an empty file and stops short of the whole one.
    for (qsizetype n = 0; n < whole.size(); n += (n < 700 || n > whole.size() - 300) ? 1 : 7) {
        ASSERT_TRUE(lxtest::WriteFileBytes(cut, whole.left(n)));
        // New holders for each cut, so nothing read from an earlier one can affect the result.
        T_WholeVocablerHolder back;
        EXPECT_FALSE(back.ReadWholeFromFile(cut, 0).ok) << "cut at " << n;
        // The same cut through the buffer, since a list in memory is taken straight from its
        // bytes.
        T_WholeVocablerHolder inMemory;
        EXPECT_FALSE(readFromMemory(whole.left(n), inMemory)) << "cut at " << n;
    }
}

struct DamageRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    // Where the damage goes: an offset from a named place of the file.
    enum Place { Start, FreqOrder, FirstWord } place;
    // Counted in bytes and may be negative, to reach a field before the named place.
    int offset;
    // Overwrites four bytes, whatever field they belong to.
    std::int32_t value;
};

// Inherits the setup and cleanup of VocablerFile and adds the row as parameter.
class VocablerDamagedFile : public VocablerFile, public ::testing::WithParamInterface<DamageRow>
{
};

// The places of one word list with no notes, no parent file name and two entries.
TEST_P(VocablerDamagedFile, FailsCleanly)
{
    const DamageRow &row = GetParam();
    T_WholeVocablerHolder h;
    h.MainListOfKind(0)->AddEntry({1, 5, 0.5f, QStringLiteral("word"), {}, {}});
    h.MainListOfKind(0)->AddEntry({1, 3, 0.5f, QStringLiteral("other"), {}, {}});
    // Puts "other" in front of "word"; the offset of the first word relies on that order.
    h.MainListOfKind(0)->DoASort(-1, 0, 1);
    h.StatsList()->AddText(TOne_text_stats_rec{});
    const QString path = home.file(QStringLiteral("damaged.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    QByteArray bytes = lxtest::FileBytes(path);

    // Header, extra stuff, empty parent name, settings, empty notes, text settings.
    const int freqOrder = 57 + 464 + 4 + 24 + 4 + 3028 + 1;
    // The order, the base data, the sort block, two flag bytes, then the first entry's counts.
    const int firstWord = freqOrder + 4 + 2 * 4 + 42 + 104 + 2 + 12;
    // Frequency order at 3582, first word at 3754. Both are checked against known contents, the
    // entry count 2 and the word length 5, so a change of layout fails here instead of damaging
    // some other field.
    ASSERT_EQ(lx::getInt32(bytes.constData(), freqOrder), 2);
    ASSERT_EQ(lx::getInt32(bytes.constData(), firstWord), 5); // "other"
    // For Start the offset counts from the beginning of the file and stays as it is.
    int at = row.offset;
    if (row.place == DamageRow::FreqOrder)
        at += freqOrder;
    else if (row.place == DamageRow::FirstWord)
        at += firstWord;
    // Keeps the four-byte write inside the array.
    ASSERT_LE(at + 4, bytes.size());
    lx::putInt32(bytes.data(), at, row.value);
    ASSERT_TRUE(lxtest::WriteFileBytes(path, bytes));

    T_WholeVocablerHolder back;
    EXPECT_FALSE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_TRUE(back.OpenedFilename.isEmpty());
    T_WholeVocablerHolder inMemory;
    EXPECT_FALSE(readFromMemory(bytes, inMemory));
}

// The offsets follow the same layout. The notes count, for example, lies before the flag byte, the
// 3028 bytes of text settings and its own four bytes: 3582 - 1 - 3028 - 4 = 549, which is also 57
// + 464 + 4 + 24.
const DamageRow kDamage[] = {
    {"ForeignSignature", DamageRow::Start, 0, 0x12345678},
    {"KindSignatureChanged", DamageRow::Start, 17, 0x2D2D2D2D},
    {"HugeFrequencyOrder", DamageRow::FreqOrder, 0, 0x7FFFFFFF},
    {"NegativeFrequencyOrder", DamageRow::FreqOrder, 0, -1},
    {"HugeWordLength", DamageRow::FirstWord, 0, 0x7FFFFFF0},
    {"NegativeWordLength", DamageRow::FirstWord, 0, -5},
    {"HugePrefixLength", DamageRow::FirstWord, 12, 0x40000000},
    {"BrokenBaseDataMark", DamageRow::FreqOrder, 12, 0},
    {"HugeEntryCount", DamageRow::FreqOrder, 22, 0x7FFFFFFF},
    {"HugeNotesCount", DamageRow::FreqOrder, -1 - 3028 - 4, 0x7FFFFFFF},
    {"HugeParentNameLength", DamageRow::Start, 57 + 464, 0x7FFFFFFF},
};

// Names each test after its row, so a failure shows the kind of damage rather than an index.
INSTANTIATE_TEST_SUITE_P(Rows, VocablerDamagedFile, ::testing::ValuesIn(kDamage),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
