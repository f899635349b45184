// The key-word list: its saved body in every version, damaged bodies, its cells, sorts and
// settings summary.

#include "lexis/salienta_list.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QtEndian>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A failed save is reported by the EXPECT but does not stop the test, so the caller may then get
// the bytes written up to that point.
QByteArray bodyOf(TSalientaList &list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.SaveToStream(b));
    return b.data();
}

// Reads from the first byte of the array and hands back the reader's own verdict. Bytes left over
// after the read are not looked at here.
bool readBody(TSalientaList &list, const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return list.ReadFromStream(b);
}

// The record starts zeroed, so a field without a parameter is 0. The negative flag is set on its
// own and not worked out from the keyness: a record can hold -3.5 with the flag clear, which the
// version test needs.
TSalienta_entry_rec record(std::int32_t freq, std::int32_t ref, float keyness, float bic,
                           float logRatio, bool negative, std::int32_t texts = 1)
{
    TSalienta_entry_rec r{};
    r.freq = freq;
    r.ref_freq = ref;
    r.keyness = keyness;
    r.BIC = bic;
    r.log_ratio = logRatio;
    r.negative = negative ? 1 : 0;
    r.n_texts = texts;
    return r;
}

QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

// The length counts UTF-16 units, not bytes: "old" becomes 3 and six bytes, ten in all, and an
// empty string is four zero bytes.
QByteArray text16(const QString &s)
{
    QByteArray b = le32(std::int32_t(s.size()));
    QByteArray chars(s.size() * 2, '\0');
    qToLittleEndian<char16_t>(s.utf16(), s.size(), chars.data());
    return b + chars;
}

// Where the common part of an empty body puts the entry count and the version, and where the
// entries begin: one reserved byte, 42 bytes of base data, the 104-byte sort block, two bytes.
constexpr int kEntryCountAt = 1 + 10;
// 12 bytes into the sort block, so byte 55 of the body.
constexpr int kVersionAt = 1 + 42 + 12;
// The head before the entries is 149 bytes. A change in the size of the base data or the sort
// block has to be followed in these three offsets, or the patches below land in the wrong fields.
constexpr int kEntriesAt = 1 + 42 + 104 + 2;

// A body of the version with the hand-made entry records (each followed by its two empty
// flag bytes), framed by an empty list's own bytes.
QByteArray handMadeBody(int version, const QList<QByteArray> &entries)
{
    TSalientaList empty(nullptr);
    // Taking the frame from a real save means that the test spells out just the count, the version
    // and the entries.
    const QByteArray frame = bodyOf(empty);
    QByteArray out = frame.left(kEntriesAt);
    qToLittleEndian<std::int32_t>(std::int32_t(entries.size()), out.data() + kEntryCountAt);
    qToLittleEndian<std::int32_t>(version, out.data() + kVersionAt);
    for (const QByteArray &e : entries)
        out += e + QByteArray(2, '\0');
    // Whatever an empty list writes after its entries closes the body, in the form saved today,
    // whichever version was patched in.
    return out + frame.mid(kEntriesAt);
}

class SalientaList : public ::testing::Test
{
protected:
    // The panic state is global and would otherwise carry over from one test into the next.
    void TearDown() override { global_panic_state = 0; }
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(SalientaList, CurrentBodyRoundTripsWithLemmaFormsAndStatistics)
{
    TSalientaList list(nullptr);
    // The prefix and the suffix differ, so the joined "to be!" further down also shows that the
    // two were not swapped on the way.
    list.AddSalientaEntry(record(40, 3, 61.5f, 48.25f, 3.5f, false, 2), QStringLiteral("be"),
                          QStringLiteral("to "), QStringLiteral("!"));
    list.AddSalientaEntry(record(1, 90, -30.0f, 12.0f, -4.0f, true), QStringLiteral("of"));
    list.At(0)->lemma_forms = QStringList{QStringLiteral("is"), QStringLiteral("are")};
    list.At(0)->data.other_n_texts = 7;
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("/corpus/a.txt");
    text.SetInt(lxstats::Tokens, 1234);
    list.SLStats()->AddText(text);
    const QByteArray bytes = bodyOf(list);
    EXPECT_EQ(list.GetVersionNumber(), lxslversion::Current);

    TSalientaList back(nullptr);
    ASSERT_TRUE(readBody(back, bytes));
    ASSERT_EQ(back.Count(), 2);
    // The comparison is bit for bit over the first 44 bytes of the record, so the floats must come
    // back exactly and not just nearly.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&back.At(i)->data, &list.At(i)->data, 44), 0) << i;
    EXPECT_EQ(back.At(0)->lemma_forms, list.At(0)->lemma_forms);
    EXPECT_EQ(back.At(0)->prefix + back.At(0)->word + back.At(0)->suffix, QStringLiteral("to be!"));
    EXPECT_TRUE(back.StoredListInfo().Has(lxstored::HasAffixes));
    ASSERT_EQ(back.SLStats()->Count(), 1);
    EXPECT_EQ(back.SLStats()->ListType(), lxlist::FileNames);
    EXPECT_EQ(back.smallest_freq, 1);
    EXPECT_EQ(back.largest_freq, 40);
    // Once read, the body saves the same bytes however often it goes round.
    const QByteArray again = bodyOf(back);
    // The second save is compared with the third, not with the first: the rule tested is that a
    // body which has been read once no longer changes.
    TSalientaList third(nullptr);
    ASSERT_TRUE(readBody(third, again));
    EXPECT_EQ(bodyOf(third), again);
}

TEST_F(SalientaList, OlderVersionsReadAsTheirLayoutSays)
{
    // Version 10: two frequencies, the keyness and the word only.
    QByteArray v10 = le32(12) + le32(4);
    QByteArray keyness(4, '\0');
    qToLittleEndian<float>(-3.5f, keyness.data());
    v10 += keyness + text16(QStringLiteral("old"));

    // Versions 11 to 22: a 48-byte record, prefix, suffix and word.
    TSalienta_entry_rec rec = record(8, 2, -3.5f, 0, 0, false, 3);
    QByteArray rec48(48, '\0');
    // The record must not be larger than 48 bytes. Bytes of the buffer that it does not fill stay
    // zero.
    std::memcpy(rec48.data(), &rec, sizeof rec);
    const QByteArray v2x =
        rec48 + text16(QStringLiteral("un")) + text16(QString()) + text16(QStringLiteral("do"));

    struct Case
    {
        int version;
        QByteArray entry;
        bool negative;
        std::int32_t texts;
        QString prefix;
    };
    // Versions 21 and 22 get the very same entry bytes. Below 22 the sign of the keyness decides,
    // so -3.5 reads as negative; at 22 the clear flag wins and the entry reads as positive.
    const Case cases[] = {
        {10, v10, true, 0, QString()},
        {21, v2x, true, 3, QStringLiteral("un")},
        // From version 22 the stored flag counts, whatever the keyness.
        {22, v2x, false, 3, QStringLiteral("un")},
    };
    for (const Case &c : cases) {
        TSalientaList list(nullptr);
        ASSERT_TRUE(readBody(list, handMadeBody(c.version, {c.entry}))) << c.version;
        ASSERT_EQ(list.Count(), 1);
        const TSalientaEntry &e = *list.At(0);
        EXPECT_EQ(e.data.negative != 0, c.negative) << c.version;
        EXPECT_EQ(e.data.n_texts, c.texts) << c.version;
        EXPECT_EQ(e.prefix, c.prefix) << c.version;
        EXPECT_FLOAT_EQ(e.data.keyness, -3.5f);
        // None of these layouts carries lemma forms, so the list of them must be empty.
        EXPECT_TRUE(e.lemma_forms.isEmpty());
    }

    // A version-10 list has no BIC or log ratio to show and is missing data fields.
    TSalientaList list(nullptr);
    ASSERT_TRUE(readBody(list, handMadeBody(10, {v10})));
    EXPECT_FALSE(list.has_BIC_Scores);
    EXPECT_FALSE(list.has_LOGR_scores);
    EXPECT_EQ(list.NumericalData(lxslcol::BIC, 0).value, lxcell::NotApplicable);
    EXPECT_EQ(list.NumericalData(lxslcol::LogRatio, 0).value, lxcell::NotApplicable);
    EXPECT_TRUE(list.StoredListInfo().Has(lxstored::SomeDataFieldsMissing));
}

// Each case expects a plain false from the reader; where a body is cut short, the list must also
// end up without entries.
TEST_F(SalientaList, DamagedBodiesFailCleanly)
{
    TSalientaList list(nullptr);
    list.AddSalientaEntry(record(40, 3, 61.5f, 48.25f, 3.5f, false), QStringLiteral("be"));
    // Lemma forms and a text's statistics are put in so that the cuts below also fall inside those
    // parts of the body.
    list.At(0)->lemma_forms = QStringList{QStringLiteral("is")};
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("a.txt");
    list.SLStats()->AddText(text);
    const QByteArray whole = bodyOf(list);
    // The cuts run from an empty body to one that lacks just its last byte, so the last byte is
    // needed too. An entry read before the cut must not stay in the list.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        TSalientaList back(nullptr);
        EXPECT_FALSE(readBody(back, whole.left(n))) << n;
        EXPECT_EQ(back.Count(), 0) << n;
    }

    // A word whose length is huge, and an entry count far beyond the bytes.
    const QByteArray huge = QByteArray(48, '\1') + le32(0x7FFFFFF0);
    TSalientaList back(nullptr);
    EXPECT_FALSE(readBody(back, handMadeBody(21, {huge})));
    QByteArray many = handMadeBody(23, {});
    // The count claims 2,147,483,647 entries while the body holds none, so the read has to fail
    // for want of bytes.
    qToLittleEndian<std::int32_t>(0x7FFFFFFF, many.data() + kEntryCountAt);
    EXPECT_FALSE(readBody(back, many));
}

TEST_F(SalientaList, CellsShowTheSentinelWhereNoValueApplies)
{
    TSalientaList list(nullptr);
    list.AddSalientaEntry(record(50, 10, 20.0f, 5.0f, 2.0f, false, 4), QStringLiteral("w"));
    lxsal::PutInt32(list.SLSettings, lxsalsett::StudyTokens, 1000);
    lxsal::PutInt32(list.SLSettings, lxsalsett::ReferenceTokens, 0);
    // 50 of 1000 tokens is 5 %. The reference side has 0 tokens, so its percentage has no base and
    // shows the sentinel instead of a division by zero.
    EXPECT_NEAR(list.NumericalData(lxslcol::FreqPercent, 0).value, 5.0f, 1e-4);
    EXPECT_EQ(list.NumericalData(lxslcol::RefPercent, 0).value, lxcell::NotApplicable);
    // The record has no field for p that is set here; the cell's value agrees with the one worked
    // out from the keyness of 20.
    EXPECT_FLOAT_EQ(list.NumericalData(lxslcol::P, 0).value, float(PValueOfKeyness(20.0)));
    // In text-dispersion mode with 0 study texts column 3 has no value.
    lxsal::PutFlag(list.SLSettings, lxsalsett::TextDispersion, true);
    EXPECT_EQ(list.NumericalData(lxslcol::FreqPercent, 0).value, lxcell::NotApplicable);

    // The cloud cursor past the last row gives an empty datum and still advances.
    TCloudDatum d;
    list.GetNextCloudDatum(d);
    EXPECT_EQ(d.word, QStringLiteral("w"));
    // The cloud's frequency is the keyness of 20, not the word's own frequency of 50.
    EXPECT_EQ(d.frequency, 20);
    list.GetNextCloudDatum(d);
    EXPECT_TRUE(d.word.isEmpty());
    list.GetNextCloudDatum(d);
    EXPECT_EQ(d.rank, 0);
}

TEST_F(SalientaList, CellsDrawnTogetherReadTheSettingsAsTheyStoodAtTheStart)
{
    TSalientaList list(nullptr);
    list.AddSalientaEntry(record(50, 10, 20.0f, 5.0f, 2.0f, false, 4), QStringLiteral("w"));
    lxsal::PutInt32(list.SLSettings, lxsalsett::StudyTokens, 1000);
    SetDisplayWordsPerMillion(false);
    SetShouldColourPercentages(false);
    const auto cell = [&list] {
        int row = 0;
        return list.DrawgridDataRec(lxslcol::FreqPercent, row, list.GridAlternative());
    };
    {
        // While this object lives, the cells follow the settings found when it was made. The two
        // setters are called after it on purpose: the cell must still be an uncoloured percentage.
        const TSalientaList::CellSettingsHeld held(list);
        SetDisplayWordsPerMillion(true);
        SetShouldColourPercentages(true);
        const TGrid_data_rec rec = cell();
        EXPECT_EQ(rec.display_kind, lxcell::Percent);
        EXPECT_NEAR(rec.value, 5.0, 1e-4);
        EXPECT_EQ(rec.colour, -1);
    }
    // The hold ended with the block, so the new settings count now: 50 of 1000 tokens is 50,000
    // per million.
    const TGrid_data_rec rec = cell();
    EXPECT_EQ(rec.display_kind, lxcell::PerMillion);
    EXPECT_NEAR(rec.value, 50000.0, 1e-1);
    SetDisplayWordsPerMillion(false);
    // With percentages shown again, the colour switch turned on inside the block takes effect.
    EXPECT_NE(cell().colour, -1);
    SetShouldColourPercentages(false);
}

TEST_F(SalientaList, SortsByKind)
{
    TSalientaList list(nullptr);
    list.AddSalientaEntry(record(5, 50, -30, 25, -3, true), QStringLiteral("neg"));
    list.AddSalientaEntry(record(40, 2, 60, 20, 4, false), QStringLiteral("big"));
    list.AddSalientaEntry(record(9, 1, 25, 30, 5, false), QStringLiteral("apple"));
    // Sorts the whole range by the settings in force and gives the words in one line, so each case
    // compares a single string.
    auto order = [&] {
        list.DoASort(-1, 0, list.Count() - 1);
        return list.WordsAsStringList().join(u' ');
    };
    struct Case
    {
        std::uint8_t kind;
        bool ascending;
        const char *order;
    };
    // Signed BIC takes neg's 25 as -25, giving 30, 20, -25; the bare figures would put neg between
    // the other two. By length, big and neg tie at three letters and big comes first.
    const Case cases[] = {
        {lxslsort::Alphabetical, true, "apple big neg"},
        {lxslsort::Keyness, false, "big apple neg"},
        {lxslsort::SignedBIC, false, "apple big neg"},
        {lxslsort::Freq, true, "neg apple big"},
        {lxslsort::RefFreq, true, "apple big neg"},
        {lxslsort::LogRatio, false, "apple big neg"},
        {lxslsort::Length, true, "big neg apple"},
    };
    for (const Case &c : cases) {
        list.SetSortKind(0, c.kind, c.ascending);
        EXPECT_EQ(order(), QString::fromLatin1(c.order)) << int(c.kind);
    }
    // The default sort puts positive key words first.
    list.SetSortSettingsToDefault(false);
    EXPECT_EQ(list.SortSystem(0), lxslsort::Positive);
    // Just the place of the negative word is checked; the order of the two positive ones is left
    // open.
    EXPECT_TRUE(order().endsWith(QStringLiteral("neg")));
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, lxslcol::BIC), lxslsort::SignedBIC);
    // The p column sorts by keyness, the figure that p is derived from.
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, lxslcol::P), lxslsort::Keyness);
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, lxslcol::Texts), lxslsort::Texts);
}

// The lowest BIC is 12.5, from the first entry. 620 obtained less the 500 kept makes the 120
// trimmed.
TEST_F(SalientaList, SummaryReportsTrimsAndPoorMatches)
{
    TSalientaList list(nullptr);
    for (int i = 0; i < 500; ++i)
        list.AddSalientaEntry(record(10, 1, 30, 12.5f + float(i), 2, false),
                              QStringLiteral("w%1").arg(i));
    list.n_actually_obtained = 620;
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("one.txt");
    list.SLStats()->AddText(text);
    struct Case
    {
        std::int32_t found;
        bool marked;
    };
    // 49 and 50 stand on either side of the limit: below 50 per cent found the summary carries the
    // mark, at 50 it does not.
    for (const Case c : {Case{49, true}, Case{50, false}}) {
        lxsal::PutInt32(list.SLSettings, lxsalsett::FoundPercent, c.found);
        const QString all = list.DetailsOfCurrentSettings().join(u'\n');
        EXPECT_EQ(all.contains(QStringLiteral("***!")), c.marked) << c.found;
        EXPECT_TRUE(all.contains(QStringLiteral("620"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("120"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("12.5"))) << all.toStdString();
    }
}

} // namespace
