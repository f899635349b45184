// Key-word dispersion plots: the saved row and list of every version, damaged lists, and the
// plots made by a concordance of the key words over the study text.

#include "lexis/salienta_plots.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

QByteArray slpI32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

// Copies the float's bytes as they lie in memory, so the value is kept bit for bit.
QByteArray slpF32(float v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

// A count of UTF-16 units, then each unit with its low byte first. "alpha" takes 4 + 10 bytes.
QByteArray slpWide(const QString &s)
{
    QByteArray b = slpI32(std::int32_t(s.size()));
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

// Runs the given writer on an empty buffer in memory and returns what it wrote. A writer that
// reports failure fails the test, but the bytes so far are still returned.
template <typename F> QByteArray slpWritten(F write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buf));
    return buf.data();
}

// Keeps the stored order, so a test can compare the order of the positions as well as their
// values.
QList<std::int32_t> slpPositionsOf(const TGeneralPlotDataList &list)
{
    QList<std::int32_t> out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.GetAPlot(i).position);
    return out;
}

// The hits are counted from the positions, so the two agree in each record made here. The position
// list gets the same word count and the same 8 divisions as the fixed part; a test that changes
// the divisions later changes the fixed part alone.
TSLPlot_entry_rec slpPlotRec(const char *word, float keyness, std::int32_t wd,
                             QList<std::int32_t> positions, std::int32_t words = 100)
{
    TSLPlot_entry_rec r;
    r.fixed.plot_keyness = keyness;
    r.fixed.dispersion = 0.25f;
    r.fixed.divisions = 8;
    r.fixed.link_tokens = 3;
    r.fixed.words_in_file = words;
    r.fixed.hits = std::int32_t(positions.size());
    r.fixed.wd_entry_number = wd;
    r.w = QString::fromUtf8(word);
    r.plot_positions = std::make_shared<TGeneralPlotDataList>(words, 8);
    for (std::int32_t p : positions)
        r.plot_positions->Add(TV2GeneralPlotDataRec{p, {}});
    return r;
}

// A row that writes the 20-byte form of lists below version 15.
class SLOldPlotRow final : public TSLPlotEntry
{
public:
    using TSLPlotEntry::TSLPlotEntry;
    bool SaveToStream(QIODevice &s) const override
    {
        // Eight bytes from the keyness onward take in the dispersion that follows it; with three
        // 4-byte numbers that makes 20. The divisions are not written, which is why a reader has
        // to supply them. The first write that fails ends the chain.
        return lx::writeBytes(s, &data.fixed.plot_keyness, 8) &&
               lx::writeLE(s, data.fixed.link_tokens) && lx::writeLE(s, data.fixed.words_in_file) &&
               lx::writeLE(s, data.fixed.hits) && WriteUnknownLengthPointer(s, data.w, true) &&
               data.plot_positions->SaveToStream(s);
    }
};

class SLPlots : public ::testing::Test
{
protected:
    // The plot lists take the width of their words from this list, so it has to be set before a
    // row is saved or read.
    SLPlots() { eldest.SetTextFormat(lxformat::Unicode); }

    static TLXEntryClass noEntries()
    {
        return [](TLXBaseDataClass *list, TLXBaseHolder *h) {
            return std::make_unique<TLXBaseListObject>(list, h);
        };
    }
    void add(TSLPlotList &list, TSLPlot_entry_rec r)
    {
        // The list takes ownership of the row. The record is moved in, but its positions are held
        // by a shared pointer, so copies of a record share one position list.
        list.Add(std::make_unique<TSLPlotEntry>(&list, nullptr, std::move(r)));
    }
    // The left argument receives the number of unread bytes, on failure too. Zero after a good
    // read shows that the reader took the whole body and did not stop early.
    static bool readInto(TSLPlotList &list, const QByteArray &bytes, qint64 *left = nullptr)
    {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        const bool ok = list.ReadFromStream(in);
        if (left)
            *left = in.bytesAvailable();
        return ok;
    }

    TLXEldestSister eldest{nullptr, noEntries(), CurrentSignature(2), lxlist::KeyWords, 0};
};

} // namespace

// The 60 bytes as they stand, the word in the list's width and the positions; a saved list
// carries version 22 and reads back with its rows, their numbers and the overall row.
TEST_F(SLPlots, GoldenRowAndVersion22ListRoundTrip)
{
    TSLPlotList list(nullptr, &eldest, CurrentSignature(2));
    add(list, slpPlotRec("alpha", 12.5f, 2, {10, 40}));
    add(list, slpPlotRec("beta", -3.0f, 1, {7}));

    // The fixed part is six 4-byte numbers, 1 + 3 bytes, one more number and 28 zero bytes: 24 + 4
    // + 4 + 28 = 60. Then come the word and the position list, which has its count, 100 words and
    // 8 divisions, followed by a position and a zero for each hit.
    const QByteArray expected = slpF32(12.5f) + slpF32(0.25f) + slpI32(8) + slpI32(3) +
                                slpI32(100) + slpI32(2) + QByteArray(1, 0) + QByteArray(3, 0) +
                                slpI32(2) + QByteArray(28, 0) + slpWide(QStringLiteral("alpha")) +
                                slpI32(2) + slpI32(100) + slpI32(8) + slpI32(10) + slpI32(0) +
                                slpI32(40) + slpI32(0);
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(slpWritten([&](QIODevice &s) { return list.Get(0)->SaveToStream(s); }).toHex(),
              expected.toHex());

    // An 8-bit key-word list keeps its words in 8 bits.
    TLXEldestSister narrow{nullptr, noEntries(), CurrentSignature(2), lxlist::KeyWords, 0};
    TSLPlotList narrowList(nullptr, &narrow, CurrentSignature(2));
    add(narrowList, slpPlotRec("alpha", 12.5f, 2, {10, 40}));
    const QByteArray narrowRow =
        slpWritten([&](QIODevice &s) { return narrowList.Get(0)->SaveToStream(s); });
    // Past the 60 fixed bytes come a length of four bytes and five characters of one byte each,
    // nine in all.
    EXPECT_EQ(narrowRow.mid(60, 9), slpI32(5) + QByteArray("alpha"));

    list.Overall_PlotEntry->data = slpPlotRec("Overall", 0, 0, {7, 10, 40});
    const QByteArray saved = slpWritten([&](QIODevice &s) { return list.SaveToStream(s); });
    EXPECT_EQ(list.GetVersionNumber(), 22);

    TSLPlotList back(nullptr, &eldest, CurrentSignature(2));
    qint64 left = -1;
    ASSERT_TRUE(readInto(back, saved, &left));
    EXPECT_EQ(left, 0);
    // The rows were given the numbers 2 and 1, against their order in the file. Getting them back
    // unchanged shows that the stored numbers were used and the rows not counted anew.
    EXPECT_TRUE(back.reliable_Sllink_numbers);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entry(0)->data.w, QStringLiteral("alpha"));
    EXPECT_EQ(back.Entry(0)->data.fixed.wd_entry_number, 2);
    EXPECT_EQ(back.Entry(1)->data.fixed.wd_entry_number, 1);
    EXPECT_EQ(back.Entry(1)->data.fixed.plot_keyness, -3.0f);
    EXPECT_EQ(slpPositionsOf(*back.Entry(0)->PlotDataList()), (QList<std::int32_t>{10, 40}));
    EXPECT_TRUE(back.Overall_PlotEntry->data.IsOverall());
    EXPECT_EQ(slpPositionsOf(*back.PlotDataListOfEntry(0)), (QList<std::int32_t>{7, 10, 40}));
    // Row r stands for entry r - 1, so with two entries row 2 is the last one; rows beyond it and
    // below 0 give null.
    EXPECT_EQ(back.PlotDataListOfEntry(2), back.Entry(1)->PlotDataList());
    EXPECT_EQ(back.PlotDataListOfEntry(3), nullptr);
    EXPECT_EQ(back.PlotDataListOfEntry(-1), nullptr);
    // A single entry is row 1 below the overall row.
    back.Remove(1);
    EXPECT_EQ(back.PlotDataListOfEntry(1), back.Entry(0)->PlotDataList());
    EXPECT_EQ(back.PlotDataListOfEntry(2), nullptr);

    // Every cut of the saved list fails, also one inside the last row's position list.
    for (qsizetype cut = 0; cut < saved.size(); ++cut) {
        TSLPlotList damaged(nullptr, &eldest, CurrentSignature(2));
        EXPECT_FALSE(readInto(damaged, saved.left(cut))) << cut;
    }
}

// Older lists: below 15 the 20-byte row takes 8 divisions; the overall row from 16, the plot
// settings from 17; below 22 the rows are numbered in file order and their links unreliable.
TEST_F(SLPlots, OlderVersionsReadAsTheirLayout)
{
    struct Case
    {
        int version;
        bool oldRows;
        bool overall;
        bool settings;
    };
    const Case cases[] = {{14, true, false, false},
                          {16, false, true, false},
                          {17, false, true, true},
                          {21, false, true, true}};
    for (const Case &c : cases) {
        TSLPlotList list(nullptr, &eldest, CurrentSignature(2));
        for (const char *w : {"gamma", "alpha", "beta"}) {
            // Each row carries the number 9, so the expected 1, 2, 3 can come just from counting
            // on reading.
            TSLPlot_entry_rec r = slpPlotRec(w, 4.0f, 9, {5, 6});
            // 20 differs from the 8 that an old row is given, so the check below tells a stored
            // value from a supplied one.
            r.fixed.divisions = 20;
            if (c.oldRows)
                list.Add(std::make_unique<SLOldPlotRow>(&list, nullptr, std::move(r)));
            else
                add(list, std::move(r));
        }
        list.SetVersionNumber(c.version);
        // The base class's save is called by name, without the parts that the plot list adds. The
        // overall row and the settings can then be appended, or left out, as the version's layout
        // asks.
        QByteArray bytes =
            slpWritten([&](QIODevice &s) { return list.TLXPlottingList::SaveToStream(s); });
        if (c.overall)
            bytes +=
                slpWritten([&](QIODevice &s) { return list.Overall_PlotEntry->SaveToStream(s); });
        // A zeroed block of 60 bytes stands in the place of the plot settings.
        if (c.settings)
            bytes += QByteArray(60, 0);

        TSLPlotList back(nullptr, &eldest, CurrentSignature(2));
        qint64 left = -1;
        ASSERT_TRUE(readInto(back, bytes, &left)) << c.version;
        // Had the reader looked for a part that its version lacks, or passed over one that is
        // there, it would have failed or left bytes behind.
        EXPECT_EQ(left, 0) << c.version;
        EXPECT_FALSE(back.reliable_Sllink_numbers) << c.version;
        ASSERT_EQ(back.Count(), 3) << c.version;
        for (int i = 0; i < 3; ++i) {
            const TSLPlot_entry_rec &d = back.Entry(i)->data;
            EXPECT_EQ(d.fixed.wd_entry_number, i + 1) << c.version;
            EXPECT_EQ(d.fixed.divisions, c.oldRows ? 8 : 20) << c.version;
            EXPECT_EQ(d.fixed.link_tokens, 3) << c.version;
            EXPECT_EQ(d.fixed.hits, 2) << c.version;
            EXPECT_EQ(slpPositionsOf(*d.plot_positions), (QList<std::int32_t>{5, 6})) << c.version;
        }
        // The words went in as gamma, alpha, beta. Finding alpha second shows that reading keeps
        // the file's order; sorted by word, it would be first.
        EXPECT_EQ(back.Entry(1)->data.w, QStringLiteral("alpha")) << c.version;
    }
}

TEST_F(SLPlots, ColumnsCloudAndSelection)
{
    TSLPlotList list(nullptr, &eldest, CurrentSignature(2));
    add(list, slpPlotRec("alpha", 12.5f, 1, {10, 40}));
    add(list, slpPlotRec("beta", 3.0f, 2, {7}));
    list.Overall_PlotEntry->data = slpPlotRec("Overall", 0, 0, {7, 10, 40});
    // Row 0 is the overall row, row r entry r - 1.
    EXPECT_EQ(list.NumericalData(lxslplot::Hits, 0).value, 3.0f);
    EXPECT_EQ(list.NumericalData(lxslplot::Keyness, 1).value, 12.5f);
    EXPECT_EQ(list.NumericalData(lxslplot::Hits, 2).value, 1.0f);
    EXPECT_EQ(list.NumericalData(lxslplot::Links, 2).value, 3.0f);
    // N counts the overall row as 1, so row 2 shows 3.
    EXPECT_EQ(list.NumericalData(lxslplot::N, 2).value, 3.0f);

    // The cloud leaves out the overall row: its first datum is alpha with rank 1. There are two
    // entries, so the third call gives an empty word.
    list.StartCloud(lxslplot::Dispersion);
    TCloudDatum datum;
    list.GetNextCloudDatum(datum);
    EXPECT_EQ(datum.word, QStringLiteral("alpha"));
    EXPECT_EQ(datum.rank, 1);
    EXPECT_EQ(datum.frequency, 25); // dispersion x 100
    list.GetNextCloudDatum(datum);
    list.GetNextCloudDatum(datum);
    EXPECT_TRUE(datum.word.isEmpty());

    EXPECT_EQ(list.SearchWordsAsStringlist(),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    list.SetSelectedSortDataTo(QStringLiteral("beta"));
    // This is an index into the entries, not a row of the grid, so beta is 1. A word that is not
    // in the list clears the selection to -1.
    EXPECT_EQ(list.selected_entry, 1);
    list.SetSelectedSortDataTo(QStringLiteral("none"));
    EXPECT_EQ(list.selected_entry, -1);

    // Sorting by hits descending, then back by word.
    list.Set1Sort(0, lxslplot::Hits, false);
    list.Set1Sort(0, lxslplot::Hits, true);
    list.DoASort(-1, 0, list.Count() - 1);
    list.SetSortAlphAscending();
    EXPECT_EQ(list.Entry(0)->data.w, QStringLiteral("alpha"));
    // With false as the last argument the smaller value comes first: beta with 1 hit stands before
    // alpha with 2.
    list.Set1Sort(0, lxslplot::Hits, false);
    list.DoASort(-1, 0, list.Count() - 1);
    EXPECT_EQ(list.Entry(0)->data.w, QStringLiteral("beta"));
}

namespace {

class SLPlotRun : public SLPlots
{
protected:
    // The user's own settings are kept for TearDown, then replaced by values that a computation
    // would have to change for its own run. Finding 7 and 0 afterwards proves that they were put
    // back.
    void SetUp() override
    {
        global_panic_state = 0;
        GetConcSaveRec(&user);
        TConcSettingsRec32 mine = user;
        mine.entries_wanted_per_sw = 7;
        mine.skip_punctuation = 0;
        SetConcSaveRec(mine);
        GetConcSaveRec(&userMine);
        source.text_settings = lxsettings::DefaultTextSettings();
        // Not the true length of the test text, which has 50 words, so the test can tell the
        // figure passed in from the one counted.
        source.running_words = 42;
    }
    void TearDown() override { SetConcSaveRec(user); }

    // Reads the settings afresh, so it sees what a computation left behind.
    void expectUserSettingsBack()
    {
        TConcSettingsRec32 now{};
        GetConcSaveRec(&now);
        EXPECT_EQ(now.entries_wanted_per_sw, 7);
        EXPECT_EQ(now.skip_punctuation, 0);
    }
    // The name is the same on each call and the file is cut to nothing first, so a new text
    // replaces the one before. The file is closed when the function returns, before a computation
    // opens it.
    QString text(const QByteArray &bytes)
    {
        const QString name = home.file(QStringLiteral("study.txt"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return name;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 user{};
    TConcSettingsRec32 userMine{};
    TSLPlotSource source;
};

} // namespace

// Rows for the key words found, in the concordance's order, numbered from 1; none for a
// negative, deleted or absent key word; the overall row gathers the hits. The user's limit of
// entries per search word (7 here, below the hits) neither cuts the plot nor changes.
TEST_F(SLPlotRun, KeyWordsFoundInTheTextGetRowsAndTheOverallRowGathersThem)
{
    // Five words in each of ten sentences make 50 words, with alpha first and delta third in every
    // sentence.
    QByteArray words;
    for (int i = 0; i < 10; ++i)
        words += "alpha filler delta, beta gamma. ";
    source.study_text = text(words);
    // After the word come its keyness and its BIC, then the flags for negative and for deleted.
    // Beta is held back by the first flag and gamma by the second, although both are in the text;
    // omega is not in the text at all.
    const QList<TSLPlotKeyWord> keyWords = {{QStringLiteral("alpha"), 9.0f, 4.0f, false, false},
                                            {QStringLiteral("beta"), -5.0f, -1.0f, true, false},
                                            {QStringLiteral("gamma"), 8.0f, 3.0f, false, true},
                                            {QStringLiteral("omega"), 7.0f, 2.0f, false, false},
                                            {QStringLiteral("delta"), 6.0f, 1.0f, false, false}};
    // The second round takes the BIC as the figure to plot, 4 instead of 9 for alpha, and runs in
    // batch mode as well.
    for (const bool bic : {false, true}) {
        // A batch run makes plots too.
        Global_batch_mode = bic;
        source.use_bic = bic;
        TSLPlotList plots(nullptr, &eldest, CurrentSignature(2));
        bool failed = false;
        ASSERT_TRUE(ComputeSLPlots(plots, keyWords, source, failed));
        Global_batch_mode = false;
        expectUserSettingsBack();
        // The busy mark must be gone again after a run that succeeded.
        EXPECT_EQ(plots.busy, 0);
        EXPECT_TRUE(plots.reliable_Sllink_numbers);
        EXPECT_EQ(plots.spare_words_in_the_file, 42);
        ASSERT_EQ(plots.Count(), 2);
        const TSLPlot_entry_rec &alpha = plots.Entry(0)->data;
        const TSLPlot_entry_rec &delta = plots.Entry(1)->data;
        EXPECT_EQ(alpha.w, QStringLiteral("alpha"));
        EXPECT_EQ(delta.w, QStringLiteral("delta"));
        EXPECT_EQ(alpha.fixed.wd_entry_number, 1);
        // Delta is fifth among the key words but gets number 2: the numbers count the rows made,
        // without gaps for the words left out.
        EXPECT_EQ(delta.fixed.wd_entry_number, 2);
        EXPECT_EQ(alpha.fixed.plot_keyness, bic ? 4.0f : 9.0f);
        EXPECT_EQ(alpha.fixed.hits, 10);
        EXPECT_EQ(alpha.fixed.words_in_file, 50);
        const TSLPlot_entry_rec &overall = plots.Overall_PlotEntry->data;
        EXPECT_TRUE(overall.IsOverall());
        // Ten hits of alpha and ten of delta. The words in the file stay 50, since both rows come
        // from the same text.
        EXPECT_EQ(overall.fixed.hits, 20);
        EXPECT_EQ(overall.fixed.words_in_file, 50);
        const QList<std::int32_t> merged = slpPositionsOf(*overall.plot_positions);
        ASSERT_EQ(merged.size(), 20);
        // Alpha and delta alternate through the text, so joining the two lists end to end would
        // not pass; they have to be merged by position.
        EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end()));
        // Each delta follows its alpha by two words.
        const QList<std::int32_t> a = slpPositionsOf(*alpha.plot_positions);
        const QList<std::int32_t> d = slpPositionsOf(*delta.plot_positions);
        ASSERT_EQ(d.size(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(d[i] - a[i], 2) << i;
    }
}

// No plots: several texts, a missing text (one box per holder, or the failure message in a run
// without messages), a busy list, no key word found; the user's settings come back each time.
TEST_F(SLPlotRun, NothingIsMadeAndTheUserSettingsComeBack)
{
    const QList<TSLPlotKeyWord> keyWords = {{QStringLiteral("alpha"), 9.0f, 4.0f, false, false}};
    TSLPlotList plots(nullptr, &eldest, CurrentSignature(2));
    // One flag serves all the calls of this test, since it carries the knowledge that a failure
    // was already shown from one call to the next.
    bool failed = false;

    source.study_text = text("nothing here to see");
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    EXPECT_EQ(plots.Count(), 0);
    expectUserSettingsBack();

    // Through the settings: a computation that ran sets the flag to its result; a list of
    // several texts leaves it.
    TLX_salienta_settings_type32 settings{};
    // Set beforehand, so the 0 afterwards must have been written by the computation.
    settings.bytes[lxslplot::PlotsPresent] = 1;
    EXPECT_FALSE(ComputeSLPlotsOfSettings(plots, keyWords, settings, source.study_text,
                                          source.text_settings, 0, failed));
    EXPECT_EQ(settings.bytes[lxslplot::PlotsPresent], 0);
    settings.bytes[lxsalsett::MultiText] = 1;
    settings.bytes[lxslplot::PlotsPresent] = 1;
    // The key word is in this text, so the refusal can come just from the mark for several texts.
    // Clearing that mark makes the same call succeed.
    source.study_text = text("alpha alpha");
    EXPECT_FALSE(ComputeSLPlotsOfSettings(plots, keyWords, settings, source.study_text,
                                          source.text_settings, 0, failed));
    EXPECT_EQ(settings.bytes[lxslplot::PlotsPresent], 1);
    settings.bytes[lxsalsett::MultiText] = 0;
    EXPECT_TRUE(ComputeSLPlotsOfSettings(plots, keyWords, settings, source.study_text,
                                         source.text_settings, 0, failed));
    EXPECT_EQ(settings.bytes[lxslplot::PlotsPresent], 1);
    EXPECT_EQ(plots.Count(), 1);
    EXPECT_EQ(plots.Overall_PlotEntry->data.fixed.hits, 2);
    // A computation that finds nothing leaves no figures of the one before.
    source.study_text = text("nothing again");
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    EXPECT_EQ(plots.Count(), 0);
    EXPECT_EQ(plots.Overall_PlotEntry->data.fixed.hits, 0);
    EXPECT_TRUE(plots.Overall_PlotEntry->data.IsOverall());

    // The text would give a plot, so the busy list is the reason for the refusal. The mark belongs
    // to whoever set it and must still be 16 afterwards.
    plots.SetListBusy(16);
    source.study_text = text("alpha alpha");
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    EXPECT_EQ(plots.busy, 16);
    plots.SetListBusy(0);

    // No file of this name is made, so opening it fails.
    source.study_text = home.file(QStringLiteral("gone.txt"));
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    // The second failure finds the flag set by the first and shows no further box.
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(dialogs->boxes.size(), 1);
    // The flag is still set here, and the failure message is filled all the same; the number of
    // boxes stays at 1.
    Global_run_without_error_messages = true;
    EXPECT_FALSE(ComputeSLPlots(plots, keyWords, source, failed));
    // A global switch, so it is turned off before anything else runs.
    Global_run_without_error_messages = false;
    EXPECT_TRUE(Global_FailureMessage.contains(QStringLiteral("gone.txt")));
    EXPECT_EQ(dialogs->boxes.size(), 1);
    expectUserSettingsBack();
}
