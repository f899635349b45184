// Dispersion plots of a concordance: the saved row and list, older rows, damaged lists, the
// overall row, the plot window's nearest hit, stepping and pixel to word, and the computation
// from the lines.

#include "concordance/concordance_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QtEndian>

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Bytes are laid down low byte first whatever the host's order, so the expected streams are the
// same on each machine: 8 gives 08 00 00 00 and -1 gives FF FF FF FF.
QByteArray i32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

// Unlike i32 this copies the float as it lies in memory, with no change of byte order; 0.5f is 00
// 00 00 3F on a little-endian machine.
QByteArray f32(float v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The length prefix counts UTF-16 units, not bytes, and each unit follows low byte first. "a"
// becomes 01 00 00 00 61 00, and an empty string is the four zero bytes of its length alone.
QByteArray aString(const QString &s)
{
    QByteArray b = i32(std::int32_t(s.size()));
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

// A plot data list's stream: count, length, divisions, then position and context per datum.
QByteArray plotData(std::int32_t length, std::int32_t divisions, QList<std::int32_t> positions)
{
    // The count comes from the positions, while length and divisions are written as given, so a
    // caller can make a header that is damaged in one field and sound in the others. Each datum
    // takes eight bytes here, as its context is empty.
    QByteArray b = i32(std::int32_t(positions.size())) + i32(length) + i32(divisions);
    for (std::int32_t p : positions)
        b += i32(p) + aString({});
    return b;
}

// Runs one save against a memory buffer and hands back what it wrote. A failing save is reported
// through EXPECT_TRUE, which does not stop the test, so the bytes returned may then be partial.
template <typename F> QByteArray written(F write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buf));
    return buf.data();
}

// Each context is made from its position, 100 giving "c100", so a test can tell from the context
// alone which datum it was handed.
std::shared_ptr<TGeneralPlotDataList> dataList(std::int32_t length, std::int32_t divisions,
                                               QList<std::int32_t> positions)
{
    auto list = std::make_shared<TGeneralPlotDataList>(length, divisions);
    for (std::int32_t p : positions)
        list->Add(TV2GeneralPlotDataRec{p, QStringLiteral("c%1").arg(p)});
    return list;
}

// Hits follow from the number of positions, and words and divisions go into both the fixed part
// and the plot data, so the two halves of a row agree. File numbers count from 1 and search words
// from 0; a test that needs a negative marker such as -1 or -2 passes it as it is.
TVersion21PlotEntryRec row(std::int32_t words, std::int32_t file, std::int32_t sw,
                           QList<std::int32_t> positions, const char *name = "t",
                           const char *word = "w")
{
    TVersion21PlotEntryRec r;
    r.fixed.divisions = 8;
    r.fixed.hits = std::int32_t(positions.size());
    r.fixed.words_in_file = words;
    r.fixed.plot_file_number = file;
    r.fixed.plot_search_word_number = sw;
    r.plot_filename = QString::fromUtf8(name);
    r.plot_sw_string = QString::fromUtf8(word);
    r.general_PlotEntryList = dataList(words, 8, positions);
    return r;
}

// The entry is built with the list's own holder, and the list takes ownership of it.
void addRow(TConcPlotList &list, TVersion21PlotEntryRec r)
{
    list.Add(std::make_unique<TConcordancePlotEntry>(&list, list.Holder(), std::move(r)));
}

// Positions come out in the list's order, so comparing them with an expected list checks the
// sorting as well as the values.
QList<std::int32_t> positionsOf(const TGeneralPlotDataList &list)
{
    QList<std::int32_t> out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.GetAPlot(i).position);
    return out;
}

// The settings library is reached through free functions and outlasts a single test, so this
// fixture copies two of its records before each test and puts them back afterwards.
class ConcordancePlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetConcSaveRec(&m_library);
        GetRulerPlotWordCloudFeatures(&m_features);
        TRulerPlotWordCloudFeatures f = m_features;
        // Eight divisions match what row() gives its rows, so rows computed from lines and rows
        // made by hand can be held to the same number.
        f.divisions = 8;
        SetRulerPlotWordCloudFeatures(f);
    }
    void TearDown() override
    {
        // Both records go back even for tests that change just one of them, so a row order or
        // ruler set in one test does not reach the next.
        SetConcSaveRec(m_library);
        SetRulerPlotWordCloudFeatures(m_features);
    }

    // Texts a, b and c of 1,000, 2,000 and 4,000 words; search words cat and dog.
    static void fill(TConcordanceHolder &h, int texts = 3, int words = 2)
    {
        // The word counts double from text to text: 1000 << t is 1,000, 2,000 and 4,000 for t = 0,
        // 1 and 2. There are three names, so texts must not exceed 3. "cat" is added even when
        // words is 0; a test that wants other search words has to clear the list afterwards.
        TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
        const char *names[] = {"/t/a.txt", "/t/b.txt", "/t/c.txt"};
        for (int t = 0; t < texts; ++t) {
            files.Add(std::make_unique<TKwickerFilenameEntry>(
                &files, 100, QString::fromUtf8(names[t]), 0.0, 22, 3, t));
            files.SetWordsInFileAt(t, false, 1000 << t);
        }
        h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
        if (words > 1)
            h.SearchWords().AddedSearchWords(QStringLiteral("dog"));
    }
    static void line(TConcordanceHolder &h, int file, int sw, int word)
    {
        TKwickerEntryRec r;
        r.conc_line = QStringLiteral("the cat sat");
        r.base.filenum_1_based_original = file;
        r.base.sw_number = sw;
        r.base.word_num = word;
        // Character 4 is where "cat" starts in "the cat sat"; the context taken from a line is cut
        // around this point.
        r.base.midpoint = 4;
        TConcordanceList &lines = *h.Concordance();
        lines.Add(std::make_unique<TConcordanceEntry>(&lines, &h, r));
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 m_library{};
    TRulerPlotWordCloudFeatures m_features{};
};

} // namespace

// The 52 bytes of a row as they stand, both names and the plot data; a saved list carries
// version 22 and ends with the overall row and the holder's 60 plot settings bytes.
TEST_F(ConcordancePlots, GoldenRowAndVersion22List)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    TVersion21PlotEntryRec r = row(1000, 2, 1, {100, 700}, "alpha", "beta");
    r.fixed.dispersion_value = 0.5f;
    addRow(list, r);

    // Six fields of four bytes make 24, the spare bytes bring that to 48, and the flag with its
    // three spare bytes to 52. The names and the plot data follow, the latter as count 2, length
    // 1000 and divisions 8 before its two data.
    const QByteArray expected = f32(0.5f)           // dispersion_value
                                + i32(8)            // divisions
                                + i32(2)            // hits
                                + i32(1000)         // words_in_file
                                + i32(2)            // plot_file_number
                                + i32(1)            // plot_search_word_number
                                + QByteArray(24, 0) // spare
                                + QByteArray(1, 0)  // IsOverallEntryRec
                                + QByteArray(3, 0)  // spareB2..4
                                + aString(QStringLiteral("alpha")) +
                                aString(QStringLiteral("beta")) + i32(2) + i32(1000) + i32(8) +
                                i32(100) + aString(QStringLiteral("c100")) + i32(700) +
                                aString(QStringLiteral("c700"));
    const QByteArray rowBytes = written([&](QIODevice &s) { return list.Get(0)->SaveToStream(s); });
    EXPECT_EQ(rowBytes.toHex(), expected.toHex());

    // The values 1 to 60 all differ and none is zero, so a block that is shifted, shortened or
    // left blank cannot compare equal.
    for (int i = 0; i < 60; ++i)
        h.plot_settings.bytes[i] = std::uint8_t(i + 1);
    // The overall entry is kept apart from the rows, so it is built before the save; the bytes
    // compared below are those of this same entry.
    list.RebuildOverallEntry();
    const QByteArray saved = written([&](QIODevice &s) { return list.SaveToStream(s); });
    EXPECT_EQ(list.GetVersionNumber(), 22);
    const QByteArray overall =
        written([&](QIODevice &s) { return list.Overall_PlotEntry->SaveToStream(s); });
    // Offset 48 is the flag's place: 24 bytes of fields and 24 spare bytes come before it.
    EXPECT_EQ(std::uint8_t(overall[48]), 1); // IsOverallEntryRec
    QByteArray settings(60, 0);
    std::memcpy(settings.data(), h.plot_settings.bytes, 60);
    EXPECT_EQ(saved.right(60).toHex(), settings.toHex());
    // The stream is checked from its end: the last 60 bytes are the settings, and the overall
    // row's bytes stand directly before them.
    EXPECT_EQ(saved.right(60 + overall.size()).left(overall.size()).toHex(), overall.toHex());

    // Read back into another holder: rows, the overall row and the settings.
    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.ConcPlotList()->ReadFromStream(in));
    // Nothing may be left over; a remainder would mean that the reader and the writer disagree
    // about the length of some part.
    EXPECT_EQ(in.bytesAvailable(), 0);
    TConcPlotList &b = *back.ConcPlotList();
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.Entry(0)->data.plot_sw_string, QStringLiteral("beta"));
    EXPECT_EQ(positionsOf(*b.Entry(0)->PlotDataList()), (QList<std::int32_t>{100, 700}));
    EXPECT_TRUE(b.Overall_PlotEntry->data.IsOverallEntryRec());
    EXPECT_EQ(std::memcmp(back.plot_settings.bytes, h.plot_settings.bytes, 60), 0);
}

namespace {

// One stored row and what reading it must give. When ok is false the expected values after it are
// not looked at, which is why those cases fill them with zeros.
struct OldRowCase
{
    const char *name;
    int version;
    QByteArray bytes;
    bool ok;
    std::int32_t words, file, sw;
    bool overall;
};

// Rows of the old layout, as files of those versions hold them.
std::vector<OldRowCase> oldRowCases()
{
    // The readable cases share this plot data, so finding positions 10 and 4000 at the end shows
    // that the reader consumed exactly the right bytes of the differing headers before it.
    const QByteArray data = plotData(5000, 8, {10, 4000});
    // A name in the older form: one length byte, 7 for the seven letters of "Overall", then one
    // byte per character, in place of the four-byte length and two-byte units that aString writes.
    QByteArray shortName(1, char(7));
    shortName += "Overall";
    // In the version 14 rows the sign of the word count tells whether numbers follow: -5000, 3, 1
    // reads as 5000 words, file 3, search word 1, while 5000 goes straight on to the name and
    // leaves both numbers at -1. The minimum int32 has no positive counterpart in 32 bits, so that
    // row must be refused. From version 18 the cases use the 52-byte layout: six fields and 28
    // zero bytes.
    return {
        {"NegativeWordsCarryNumbers", 14,
         f32(0.25f) + i32(2) + i32(-5000) + i32(3) + i32(1) + aString(QStringLiteral("a")) + data,
         true, 5000, 3, 1, false},
        {"PositiveWordsHaveNoNumbers", 14,
         f32(0.25f) + i32(2) + i32(5000) + aString(QStringLiteral("a")) + data, true, 5000, -1, -1,
         false},
        {"ShortStringNameBefore12", 11, f32(0) + i32(2) + i32(5000) + shortName + data, true, 5000,
         -1, -1, true},
        {"Int32MinimumIsDamage", 14,
         f32(0) + i32(2) + i32(std::numeric_limits<std::int32_t>::min()) + i32(3) + i32(1) +
             aString(QStringLiteral("a")) + data,
         false, 0, 0, 0, false},
        {"TruncatedInsideTheNumbers", 14, f32(0) + i32(2) + i32(-5000) + i32(3), false, 0, 0, 0,
         false},
        {"Version18HasNoSearchWord", 18,
         f32(0) + i32(8) + i32(2) + i32(5000) + i32(2) + i32(0) + QByteArray(28, 0) +
             aString(QStringLiteral("a")) + data,
         true, 5000, 2, 0, false},
        {"DivisionsPastTheLimit", 21,
         f32(0) + i32(lxplot::MaxDivisions + 1) + i32(2) + i32(5000) + i32(2) + i32(0) +
             QByteArray(28, 0) + aString(QStringLiteral("a")) + aString(QStringLiteral("w")) + data,
         false, 0, 0, 0, false},
        {"PlotDataDivisionsPastTheLimit", 21,
         f32(0) + i32(8) + i32(2) + i32(5000) + i32(2) + i32(0) + QByteArray(28, 0) +
             aString(QStringLiteral("a")) + aString(QStringLiteral("w")) +
             plotData(5000, 2000000000, {10}),
         false, 0, 0, 0, false},
    };
}

class PlotOldRows : public ::testing::TestWithParam<OldRowCase>
{
};

} // namespace

TEST_P(PlotOldRows, ReadAsTheirVersionSays)
{
    const OldRowCase &c = GetParam();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    // The entry learns which layout to expect from its list, so the version has to be set before
    // the read.
    list.SetVersionNumber(c.version);
    TConcordancePlotEntry e(&list, &h);
    QBuffer in;
    in.setData(c.bytes);
    in.open(QIODevice::ReadOnly);
    // Damaged rows must be reported by the return value. What such a read leaves in the entry is
    // not checked, so those cases end here.
    ASSERT_EQ(e.ReadFromStream(in), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(e.data.fixed.words_in_file, c.words);
    EXPECT_EQ(e.data.fixed.plot_file_number, c.file);
    EXPECT_EQ(e.data.fixed.plot_search_word_number, c.sw);
    // Rows of versions 11 and 14 hold no divisions field of their own; the one 8 among their bytes
    // stands in the header of the plot data.
    EXPECT_EQ(e.data.fixed.divisions, 8);
    EXPECT_EQ(e.data.IsOverallEntryRec(), c.overall);
    EXPECT_EQ(positionsOf(*e.PlotDataList()), (QList<std::int32_t>{10, 4000}));
}

INSTANTIATE_TEST_SUITE_P(Rows, PlotOldRows, ::testing::ValuesIn(oldRowCases()),
                         [](const auto &i) { return std::string(i.param.name); });

namespace {

// A row that saves itself as a list of version 18 held it: 52 bytes, its name and its data.
class Version18Row : public TConcordancePlotEntry
{
public:
    using TConcordancePlotEntry::TConcordancePlotEntry;
    // Leaves plot_sw_string out, which is the difference from the current row layout. The fixed
    // part is written straight from memory, and the chain stops at the first write that fails.
    bool SaveToStream(QIODevice &s) const override
    {
        return lx::writeBytes(s, &data.fixed, sizeof data.fixed) &&
               WriteAString(s, data.plot_filename) && data.general_PlotEntryList->SaveToStream(s);
    }
};

} // namespace

// A list of version 18: rows without their search word, the overall row, and no settings
// block, so the holder keeps its plot settings.
TEST_F(ConcordancePlots, Version18ListKeepsTheHoldersSettings)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    list.Add(std::make_unique<Version18Row>(&list, &h, row(1000, 1, 0, {5, 6}, "a", "")));
    list.Add(std::make_unique<Version18Row>(&list, &h, row(2000, 2, 0, {7}, "b", "")));
    list.SetVersionNumber(18);
    // The qualified call runs the base class's save in place of the plot list's own, so no overall
    // row and no settings block are added; the overall row is appended by hand below.
    QByteArray bytes = written([&](QIODevice &s) { return list.TLXPlottingList::SaveToStream(s); });
    Version18Row overall(&list, &h, row(3000, -1, -1, {5, 7}, "Overall", ""), true);
    bytes += written([&](QIODevice &s) { return overall.SaveToStream(s); });

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    // Values are set before the read, so a reader that cleared the block, or filled it from bytes
    // that are not there, would change them.
    back.plot_settings.bytes[1] = 1;
    back.plot_settings.bytes[12] = 40;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    TConcPlotList &b = *back.ConcPlotList();
    ASSERT_TRUE(b.ReadFromStream(in));
    EXPECT_EQ(in.bytesAvailable(), 0);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Entry(1)->data.plot_filename, QStringLiteral("b"));
    EXPECT_TRUE(b.Entry(1)->data.plot_sw_string.isEmpty());
    EXPECT_EQ(b.Overall_PlotEntry->data.fixed.words_in_file, 3000);
    EXPECT_EQ(back.plot_settings.bytes[1], 1);
    EXPECT_EQ(back.plot_settings.bytes[12], 40);
}

// A saved list cut anywhere inside its rows, overall row or settings block fails to read.
TEST_F(ConcordancePlots, TruncatedListsFail)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    addRow(list, row(1000, 1, 0, {5, 600}));
    addRow(list, row(2000, 2, 0, {7}));
    list.RebuildOverallEntry();
    const QByteArray saved = written([&](QIODevice &s) { return list.SaveToStream(s); });
    // The settings block is the last 60 bytes, so cuts of 1 and 30 end inside it. A cut of 61
    // removes all of it and the last byte of the overall row, and 200 reaches further back.
    for (qsizetype cut : {qsizetype(1), qsizetype(30), qsizetype(61), qsizetype(200)}) {
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        QBuffer in;
        in.setData(saved.left(saved.size() - cut));
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(back.ConcPlotList()->ReadFromStream(in)) << cut;
    }
}

// The overall row from the rows: positions on the scale of the largest text, the words of all
// texts, and an overall row shown only when texts or search words differ.
TEST_F(ConcordancePlots, OverallRowRebuiltFromTheRows)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    addRow(list, row(1000, 1, 0, {500}));
    addRow(list, row(4000, 2, 0, {100}));
    // A row without words gives no scale to place its position 9 on. It still counts as a hit, so
    // the overall row below has 3 hits but two positions.
    addRow(list, row(0, 3, 0, {9}));
    list.RebuildOverallEntry();
    const TVersion21PlotEntryRec &o = list.Overall_PlotEntry->data;
    // The largest text has 4,000 words, so 500 in the text of 1,000 becomes 500 * 4000 / 1000 =
    // 2000, and 100 in the largest stays 100. The result is in ascending order although the rows
    // gave 500 first.
    EXPECT_EQ(positionsOf(*o.general_PlotEntryList), (QList<std::int32_t>{100, 2000}));
    EXPECT_EQ(o.fixed.words_in_file, 5000);
    EXPECT_EQ(o.general_PlotEntryList->length_in_words, 4000);
    EXPECT_EQ(o.fixed.hits, 3);
    EXPECT_EQ(o.fixed.plot_file_number, -1);
    EXPECT_TRUE(o.IsOverallEntryRec());
    EXPECT_EQ(o.plot_filename, QStringLiteral("Overall"));
    EXPECT_TRUE(list.overall_row_wanted);
    EXPECT_EQ(list.words_in_largest_file, 4000);

    // Grid row 0 is the overall row, row r the entry r - 1.
    EXPECT_EQ(list.CPlotDatum(0).fixed.words_in_file, 5000);
    EXPECT_EQ(list.CPlotDatum(1).fixed.words_in_file, 1000);
    EXPECT_EQ(list.PlotDataListOfEntry(3), list.Entry(2)->PlotDataList());
    // With the overall row on top, grid row 4 would be entry 3, one past the last of three; the
    // lookup answers null and does not read beyond the list.
    EXPECT_EQ(list.PlotDataListOfEntry(4), nullptr);
    EXPECT_EQ(list.GetEntryWhoseMainWordIs(list.FilenameWithSW(list.Entry(0)->data)),
              list.Entry(0));
    EXPECT_EQ(list.NumericalData(4, 3).value, lxcell::NotApplicable); // no words

    // With a single text and search word an overall row would repeat the one row there is, so it
    // is not wanted.
    TConcordanceHolder h1(nullptr, nullptr, nullptr, nullptr);
    addRow(*h1.ConcPlotList(), row(1000, 1, 0, {500}));
    h1.ConcPlotList()->RebuildOverallEntry();
    EXPECT_FALSE(h1.ConcPlotList()->overall_row_wanted);
}

// Rows of groups all carry -2: no overall row is shown, and every mapping of grid rows to
// entries agrees with that, so nothing reads past the last entry.
TEST_F(ConcordancePlots, GroupRowsMapWithoutAnOverallRow)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    addRow(list, row(1000, -2, -2, {1}, "g1"));
    addRow(list, row(1000, -2, -2, {2, 3}, "g2"));
    list.RebuildOverallEntry();
    EXPECT_FALSE(list.overall_row_wanted);
    EXPECT_EQ(list.OverallCount(list.GridAlternative()), 0);
    EXPECT_EQ(list.TotalRowCount(), 2);
    EXPECT_EQ(list.PlotDataListOfEntry(0), list.Entry(0)->PlotDataList());
    EXPECT_EQ(list.PlotDataListOfEntry(1), list.Entry(1)->PlotDataList());
    EXPECT_EQ(list.PlotDataListOfEntry(2), nullptr);
    // Without an overall row, grid row 1 is entry 1, the group with two hits. The variable is set
    // to 1 again before the second call, so both calls ask for the same row whatever the first
    // leaves in it.
    int r = 1;
    const TGrid_data_rec cell = list.DrawgridDataRec(3, r, list.GridAlternative());
    EXPECT_EQ(cell.value, 2);
    r = 1;
    const TGrid_data_rec plot = list.DrawgridDataRec(6, r, list.GridAlternative());
    EXPECT_EQ(plot.data_kind, 2);
    EXPECT_EQ(plot.plot.positions.size(), 2);
}

namespace {

// A search for the hit nearest to target in a text of total words; hitnum is the index of the
// found hit in data, counted from 0.
struct NearestCase
{
    const char *name;
    std::int32_t total;
    std::int32_t target;
    QList<std::int32_t> data;
    std::int32_t found; // -1: none
    std::int32_t hitnum;
};

// The tolerance is a whole number, total / 100. For 1,000 words it is 10: 490 is 10 away from 500
// and counts, 489 is 11 away and does not. For 99 words it is 0, so just an exact match is found.
// At equal distances, such as 495 and 505, the earlier hit is taken.
const NearestCase kNearest[] = {
    {"EarlierOfTwoAtEqualDistance", 1000, 500, {489, 495, 505}, 495, 1},
    {"OutsideTheTolerance", 1000, 500, {489}, -1, 0},
    {"EdgeOfTheTolerance", 1000, 500, {490, 520}, 490, 0},
    {"ToleranceZeroBelow100Words", 99, 50, {49, 50, 51}, 50, 1},
    {"ToleranceZeroMisses", 99, 50, {49, 51}, -1, 0},
};

class PlotNearestHit : public ::testing::TestWithParam<NearestCase>
{
};

} // namespace

TEST_P(PlotNearestHit, WithinOnePercentOfTheWords)
{
    const NearestCase &c = GetParam();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    // A known word number is planted in the list's record of the last good hit: a search that
    // finds nothing must leave the 77 in place, and one that succeeds must replace it.
    list.LastGoodContextHitnumAndWordNumRec.wrdnum = 77;
    const auto data = dataList(c.total, 8, c.data);
    // The last argument is the grid row asked about. It comes back in the result when a hit is
    // found, while a miss gives 0, no word and an empty context.
    const TContextHitnumAndWordnum_rec r = list.NearestContextWord(*data, c.total, c.target, 4);
    if (c.found < 0) {
        EXPECT_EQ(r.wrdnum, 0);
        EXPECT_EQ(r.grid_row_number, 0);
        EXPECT_TRUE(r.ctx.isEmpty());
        EXPECT_EQ(list.LastGoodContextHitnumAndWordNumRec.wrdnum, 77);
        return;
    }
    EXPECT_EQ(r.wrdnum, c.found);
    EXPECT_EQ(r.hitnum, c.hitnum);
    EXPECT_EQ(r.grid_row_number, 4);
    EXPECT_EQ(r.ctx, QStringLiteral("c%1").arg(c.found));
    EXPECT_EQ(list.LastGoodContextHitnumAndWordNumRec.wrdnum, c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotNearestHit, ::testing::ValuesIn(kNearest),
                         [](const auto &i) { return std::string(i.param.name); });

// Stepping passes over rows without data, forward to the next row's first datum and back to
// the previous row's last, and gives none when the rows run out.
TEST_F(ConcordancePlots, SteppingFromHitToHit)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    addRow(list, row(1000, 1, 0, {10, 20}));
    addRow(list, row(1000, 2, 0, {}));
    addRow(list, row(1000, 3, 0, {30, 40, 50}));
    // Set by hand, because RebuildOverallEntry, which works this out from the rows, is not called
    // here.
    list.overall_row_wanted = false;
    TContextHitnumAndWordnum_rec &state = list.LastGoodContextHitnumAndWordNumRec;
    // The starting place is the last hit of the first row, position 20. The state counts rows from
    // 1 and hits from 0.
    state.grid_row_number = 1;
    state.hitnum = 1;

    std::int32_t r = -1;
    // Entry 1 has no data, so the step lands on entry 2. The row handed back through r is 2 while
    // the state holds 3, as the state's row number is one more than the entry's index here.
    EXPECT_EQ(list.NextGeneralPlotList(1, r), list.Entry(2)->PlotDataList());
    EXPECT_EQ(r, 2);
    EXPECT_EQ(state.grid_row_number, 3);
    EXPECT_EQ(state.hitnum, 0);
    EXPECT_EQ(state.total_hits, 3);

    // From the first hit of row 3, going back passes the empty row again and arrives at hit 1, the
    // last one of row 1, not at its first.
    EXPECT_EQ(list.NextGeneralPlotList(-1, r), list.Entry(0)->PlotDataList());
    EXPECT_EQ(state.grid_row_number, 1);
    EXPECT_EQ(state.hitnum, 1);

    // Now at the last hit of the last row: the step gives null and the state keeps its row, so a
    // failed step does not lose the place.
    state.grid_row_number = 3;
    state.hitnum = 2;
    EXPECT_EQ(list.NextGeneralPlotList(1, r), nullptr);
    EXPECT_EQ(state.grid_row_number, 3);

    state.grid_row_number = 0;
    state.hitnum = 0;
    EXPECT_EQ(list.NextGeneralPlotList(-1, r), nullptr);
}

// Chosen segments: an index outside the ruler adds nothing, one given twice counts twice.
TEST_F(ConcordancePlots, RulerSegmentsAndPixelToWord)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    // 800 words in 8 segments of 100: segment 2 has 2 hits, 3 has 4, 5 has 1, 7 has 1.
    addRow(list, row(800, 1, 0, {200, 250, 300, 310, 320, 399, 500, 799}));
    const TConcordancePlotEntry &e = *list.Entry(0);
    // The sums are plain hit counts: {2, 2, -1, 7, 9} gives 2 + 2 + 1 = 5, with -1 and 9 adding
    // nothing, and {3, -1, 5} gives 4 + 1 = 5. Index 8 is one past the last segment, so the third
    // case is 0. Whole numbers let the doubles be compared exactly.
    struct
    {
        std::array<std::int32_t, 5> segments;
        double sum;
    } const cases[] = {
        {{2, 2, -1, 7, 9}, 5},
        {{3, -1, 5, -1, -1}, 5},
        {{8, -1, -2, 100, -1}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(e.RulerSegmentsHitsPercent(c.segments), c.sum) << c.segments[0];
    EXPECT_EQ(e.PrimeiraPosition(), 200);
    EXPECT_EQ(e.UltimaPosition(), 799);

    const TGeneralPlotDataList &data = *e.PlotDataList();
    // The word is total * pixel / width, and the sign of the width does not matter: 10000 * 50 /
    // 200 = 2500. With true, the 800 words of the plot data itself take the place of the total:
    // 800 * 50 / 200 = 200.
    EXPECT_EQ(TLXPlottingList::WordNumFromPlotPixelPosition(data, false, 10000, 50, -200), 2500);
    EXPECT_EQ(TLXPlottingList::WordNumFromPlotPixelPosition(data, true, 10000, 50, 200), 200);
    // Halves go to the even neighbour: 2.5 becomes 2 here, and 7.5 becomes 8 in the next check.
    EXPECT_EQ(TLXPlottingList::WordNumFromPlotPixelPosition(data, false, 5, 1, 2), 2); // 2.5
    EXPECT_EQ(TLXPlottingList::WordNumFromPlotPixelPosition(data, false, 5, 3, 2), 8); // 7.5
    // A plot of width 0 gives word 0, so the division is not carried out.
    EXPECT_EQ(TLXPlottingList::WordNumFromPlotPixelPosition(data, false, 5, 3, 0), 0);
}

// Two search words over three texts: one row per pair with hits, in the order byte 8 of the
// plot choices gives, the overall row on the largest text's scale, and context when asked.
TEST_F(ConcordancePlots, TwoSearchWordsOverThreeTexts)
{
    for (const bool textOrder : {false, true}) {
        TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
        fill(h);
        h.plot_options.text_order = textOrder;
        h.plot_settings.bytes[lxplotsett::CarryContext] = 1;
        // The settings are a block of bytes, so the numbers are stored at their offsets as four
        // little-endian bytes and not through typed fields.
        qToLittleEndian<std::int32_t>(4, h.plot_settings.bytes + lxplotsett::ContextChars);
        qToLittleEndian<std::int32_t>(100, h.plot_settings.bytes + lxplotsett::ContextMaxLines);
        // Text 2 has no "dog", which leaves five of the six pairs. Text 3 has its "dog" line
        // before its "cat" line, so neither expected order is simply the order in which the lines
        // were added.
        line(h, 1, 0, 10);
        line(h, 1, 1, 20);
        line(h, 2, 0, 30);
        line(h, 3, 1, 40);
        line(h, 3, 0, 50);
        ASSERT_TRUE(h.ComputePlot(false));
        EXPECT_TRUE(h.PlotComputed());
        const TConcPlotList &list = *h.ConcPlotList();
        ASSERT_EQ(list.Count(), 5);
        QList<std::pair<int, int>> order;
        for (int i = 0; i < list.Count(); ++i)
            order.append({list.Entry(i)->data.fixed.plot_file_number,
                          list.Entry(i)->data.fixed.plot_search_word_number});
        const QList<std::pair<int, int>> byWord = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {3, 1}};
        const QList<std::pair<int, int>> byText = {{1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}};
        EXPECT_EQ(order, textOrder ? byText : byWord);
        EXPECT_EQ(list.FilenameWithSW(list.Entry(0)->data),
                  textOrder ? QStringLiteral("A cat") : QStringLiteral("cat A"));
        // The last row belongs to text 3 in both orders, as the first belongs to text 1 and "cat",
        // so these checks hold for either pass of the loop.
        EXPECT_EQ(list.FullFilenameFromPlot(list.Entry(list.Count() - 1)->data),
                  QStringLiteral("/t/c.txt"));
        const TVersion21PlotEntryRec &first = list.Entry(0)->data;
        EXPECT_EQ(first.fixed.words_in_file, 1000);
        EXPECT_EQ(first.fixed.divisions, 8);
        // Four characters around the line's midpoint 4, two on each side: characters 2 to 5 of
        // "the cat sat" are "e ca".
        EXPECT_EQ(first.general_PlotEntryList->GetAPlot(0).context, QStringLiteral("e ca"));
        EXPECT_TRUE(list.overall_row_wanted);
        EXPECT_EQ(list.words_in_all_relevant_files, 7000);
        EXPECT_EQ(list.words_in_largest_file, 4000);
        const TVersion21PlotEntryRec &o = list.Overall_PlotEntry->data;
        EXPECT_EQ(o.fixed.hits, 5);
        // On the scale of 4,000 words the hits of text 1 grow fourfold, 10 to 40 and 20 to 80, the
        // hit of text 2 doubles, 30 to 60, and the 40 and 50 of text 3 stay. Two hits that meet at
        // 40 are both kept.
        EXPECT_EQ(positionsOf(*o.general_PlotEntryList), (QList<std::int32_t>{40, 40, 50, 60, 80}));
        EXPECT_EQ(o.plot_filename, QStringLiteral("Overall"));
        EXPECT_GE(list.GetVersionNumber(), 21);
    }
}

// One text and one search word: no overall row shown, and the overall row is named after the
// search word. Groups of texts scale each hit to the group's largest text.
TEST_F(ConcordancePlots, OneTextOneWordAndGroups)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h, 1, 1);
    line(h, 1, 0, 10);
    ASSERT_TRUE(h.ComputePlot(false));
    EXPECT_FALSE(h.ConcPlotList()->overall_row_wanted);
    EXPECT_EQ(h.ConcPlotList()->Overall_PlotEntry->data.plot_filename,
              QStringLiteral("cat (Overall)"));
    EXPECT_EQ(h.ConcPlotList()->TotalRowCount(), 1);

    TConcordanceHolder g(nullptr, nullptr, nullptr, nullptr);
    fill(g);
    // The groups hold indexes counted from 0, unlike the file numbers of the lines: {0, 1} is
    // texts a and b, and {2} is text c.
    g.plot_options.text_groups = {{0, 1}, {2}};
    g.plot_options.sw_groups = {{0, 1}};
    line(g, 1, 0, 10);
    line(g, 2, 1, 30);
    line(g, 3, 0, 50);
    ASSERT_TRUE(g.ComputePlot(true));
    const TConcPlotList &list = *g.ConcPlotList();
    ASSERT_EQ(list.Count(), 2);
    const TVersion21PlotEntryRec &ab = list.Entry(0)->data;
    EXPECT_EQ(ab.fixed.plot_file_number, -2);
    // A group is as long as its largest text, not the sum of its texts: 2,000 and not 3,000. So
    // the hit at 10 in text a moves to 10 * 2000 / 1000 = 20, and the 30 in text b stays.
    EXPECT_EQ(ab.fixed.words_in_file, 2000);
    EXPECT_EQ(positionsOf(*ab.general_PlotEntryList), (QList<std::int32_t>{20, 30}));
    EXPECT_EQ(ab.plot_filename, QStringLiteral("a ,b"));
    EXPECT_EQ(ab.plot_sw_string, QStringLiteral("cat ,dog"));
    EXPECT_EQ(list.Entry(1)->data.fixed.words_in_file, 4000);
}

// Without lines the plot is not computed; with lines but no search word it fails with its
// message and the list stays empty.
TEST_F(ConcordancePlots, NoLinesOrNoSearchWords)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    // The message stays empty in the first case: having no lines returns false without an error,
    // which lets a caller tell it from the failure below.
    QString error;
    EXPECT_FALSE(h.ComputePlot(false, &error));
    EXPECT_FALSE(h.PlotComputed());
    EXPECT_TRUE(error.isEmpty());

    TConcordanceHolder n(nullptr, nullptr, nullptr, nullptr);
    fill(n);
    line(n, 1, 0, 10);
    // The line is already in and still carries search word number 0, so the computation gets past
    // the check for lines and meets an empty list of search words.
    n.SearchWords().Clear();
    EXPECT_FALSE(n.ComputePlot(false, &error));
    EXPECT_EQ(error, QStringLiteral("ComputePlot error: no search-words"));
    EXPECT_FALSE(n.PlotComputed());
    EXPECT_EQ(n.ConcPlotList()->Count(), 0);
}

// A saved concordance holds the plot when its flag is set; read back, the rows are there and
// the overall row is rebuilt from them.
TEST_F(ConcordancePlots, SavedConcordanceCarriesThePlot)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    line(h, 1, 0, 10);
    line(h, 3, 1, 40);
    // This file is saved before ComputePlot runs, from the same holder, so the plot accounts for
    // the second file being larger.
    const QString without = home.file(QStringLiteral("without.cnc"));
    ASSERT_TRUE(h.SaveToFile(without, 0, 0, 96));
    ASSERT_TRUE(h.ComputePlot(false));
    const QString with = home.file(QStringLiteral("with.cnc"));
    ASSERT_TRUE(h.SaveToFile(with, 0, 0, 96));
    EXPECT_GT(lxtest::FileBytes(with).size(), lxtest::FileBytes(without).size());

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ReadWholeFromFile(with, 0).ok);
    EXPECT_TRUE(back.PlotComputed());
    const TConcPlotList &list = *back.ConcPlotList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Entry(1)->data.fixed.plot_file_number, 3);
    // Texts a and c have the hits, and c is the largest: 10 in a becomes 10 * 4000 / 1000 = 40,
    // next to the 40 of c.
    EXPECT_EQ(positionsOf(*list.Overall_PlotEntry->data.general_PlotEntryList),
              (QList<std::int32_t>{40, 40}));
    EXPECT_TRUE(list.overall_row_wanted);

    TConcordanceHolder plain(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(plain.ReadWholeFromFile(without, 0).ok);
    EXPECT_FALSE(plain.PlotComputed());
    EXPECT_EQ(plain.ConcPlotList()->Count(), 0);
}

// The settings lines of the notes, and the sorts by the plot's columns.
TEST_F(ConcordancePlots, SettingsLinesAndSorts)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    h.plot_settings.bytes[lxplotsett::CarryContext] = 1;
    qToLittleEndian<std::int32_t>(40, h.plot_settings.bytes + lxplotsett::ContextChars);
    qToLittleEndian<std::int32_t>(500, h.plot_settings.bytes + lxplotsett::ContextMaxLines);
    const QStringList lines = list.DetailsOfCurrentSettings();
    ASSERT_GE(lines.size(), 3);
    // The three plot lines are looked for at the end; lines that come before them are not
    // compared.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("plots: compute context: yes"),
                           QStringLiteral("Maximum entries: 500"),
                           QStringLiteral("Maximum Context length: 40")}));

    // The three rows are picked so that each column sorts them differently. Hits are b 3, c 1 and
    // a 2, which gives "cab". Per 1,000 words b has 3 and a has 2 * 1000 / 100 = 20, with c first
    // for having no words, which gives "cba".
    addRow(list, row(1000, 1, 0, {1, 2, 3}, "b"));
    addRow(list, row(0, 2, 0, {5}, "c"));
    addRow(list, row(100, 3, 0, {7, 8}, "a"));
    const auto order = [&] {
        QString names;
        for (int i = 0; i < list.Count(); ++i)
            names += list.Entry(i)->data.plot_filename;
        return names;
    };
    // Both ends of the range are included, hence Count() - 1.
    list.DoASort(-1, 0, list.Count() - 1); // by name
    EXPECT_EQ(order(), QStringLiteral("abc"));
    ASSERT_TRUE(list.Set1Sort(0, 3, false)); // hits
    list.DoASort(3, 0, list.Count() - 1);
    EXPECT_EQ(order(), QStringLiteral("cab"));
    ASSERT_TRUE(list.Set1Sort(0, 4, false)); // hits per 1,000 words; no words sorts as -1
    list.DoASort(4, 0, list.Count() - 1);
    EXPECT_EQ(order(), QStringLiteral("cba"));
    ASSERT_TRUE(list.Set1Sort(0, 6, false)); // the plot value: chosen segments, as percentages
    EXPECT_EQ(PlotSortPercent(list.plot_data_sort), PlotSortChoice(list.plot_data_sort) == 0);
    list.SetSelectedSortDataTo(list.FilenameWithSW(list.Entry(1)->data));
    EXPECT_EQ(list.selected_entry, 1);

    // A new sort column counts as a change only while the first chosen segment is the one
    // last sorted by.
    list.last_period_chosen = PlotSortSegments(list.plot_data_sort)[0];
    // Column 6 was the last one sorted by, so 3 is a change and 6 is not.
    EXPECT_TRUE(list.SortColumnChanged(0, 3));
    EXPECT_FALSE(list.SortColumnChanged(0, 6));
    list.last_period_chosen = PlotSortSegments(list.plot_data_sort)[0] + 1;
    EXPECT_FALSE(list.SortColumnChanged(0, 3));

    // The top row's plot cell is read from the overall row, so that row is built first; its ruler
    // must show the segments chosen for the sort.
    list.RebuildOverallEntry();
    TGrid_data_rec top;
    list.GetTopRowDataRec(6, top);
    EXPECT_EQ(top.plot.divisions, 8);
    EXPECT_EQ(top.plot.segments, PlotSortSegments(list.plot_data_sort));
}

// The list's own columns come first; an added column's formula reads cells of its own row.
TEST_F(ConcordancePlots, AddedColumnsReadTheirOwnRow)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    // Seven standard columns are numbered 0 to 6, which makes the added heading column 7 in the
    // checks below.
    EXPECT_EQ(OfficialStandardNOfHeaders(list.ListType()), 7);
    list.GridHeadings().LoadStandardSet(list.ListType());
    list.GridHeadings().Add(GridHeading(QStringLiteral("twice=C3*2"), 16));
    addRow(list, row(1000, 1, 0, {1, 2, 3}));
    addRow(list, row(1000, 2, 0, {5}));
    list.RebuildOverallEntry();
    ASSERT_TRUE(list.overall_row_wanted);
    // The formula doubles column 3, the hits, of the row asked for: grid row 1 has three hits and
    // gives 6, grid row 2 has one and gives 2.
    EXPECT_EQ(list.NumericalData(7, 1).value, 6);
    EXPECT_EQ(list.NumericalData(7, 2).value, 2);
    // The overall row has four hits, so the formula would give 8 here.
    EXPECT_EQ(list.NumericalData(7, 0).value, 1); // not on the overall row
}

// Every settings update takes the order of the plot rows from the library's concordance record.
TEST_F(ConcordancePlots, SettingsUpdateTakesTheRowOrder)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // The order goes to 1 and then back to 0, so an update that ignored the record would fail in
    // one of the two passes.
    for (const std::uint8_t order : {1, 0}) {
        TConcSettingsRec32 rec{};
        // The record is read first so that plot_row_order is the one field changed; the fixture's
        // TearDown restores it.
        GetConcSaveRec(&rec);
        rec.plot_row_order = order;
        SetConcSaveRec(rec);
        h.UpdateSettingsFromTextbuf(1, nullptr, lxlist::Concordance);
        EXPECT_EQ(h.plot_options.text_order, order != 0);
    }
}

// Rows are named after a search word's plain form: computed rows carry it, rows saved before
// version 21 take it from the holder's search words; a word made only of wildcards keeps its
// typed form.
TEST_F(ConcordancePlots, RowsNameTheirSearchWordsByThePlainForm)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h, 1, 0);
    // fill adds "cat" even when asked for no words, so it is cleared to let the three typed words
    // take the numbers 0, 1 and 2 that the lines use.
    h.SearchWords().Clear();
    for (const char *typed : {"cat*", "d?g", "#"})
        ASSERT_TRUE(h.SearchWords().AddedSearchWords(QString::fromUtf8(typed)));
    line(h, 1, 0, 10);
    line(h, 1, 1, 20);
    line(h, 1, 2, 30);
    ASSERT_TRUE(h.ComputePlot(false));
    TConcPlotList &list = *h.ConcPlotList();
    ASSERT_EQ(list.Count(), 3);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Entry(i)->data.plot_sw_string;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("cat"), QStringLiteral("dg"), QStringLiteral("#")}));

    list.Clear();
    // Below version 21 the row's saved word is passed over and its number is looked up in the
    // holder's search words: the first three rows have an empty word and still get a name. Number
    // 7 has no search word, so that row falls back on its own text.
    list.SetVersionNumber(18);
    for (int sw = 0; sw < 3; ++sw)
        addRow(list, row(1000, 1, sw, {1}, "a", ""));
    addRow(list, row(1000, 1, 7, {1}, "a", "kept")); // no such search word
    EXPECT_EQ(list.FilenameWithSW(list.Entry(0)->data), QStringLiteral("cat A"));
    EXPECT_EQ(list.FilenameWithSW(list.Entry(1)->data), QStringLiteral("dg A"));
    EXPECT_EQ(list.FilenameWithSW(list.Entry(2)->data), QStringLiteral("# A"));
    EXPECT_EQ(list.FilenameWithSW(list.Entry(3)->data), QStringLiteral("kept A"));
    // The same rows under version 22 use the word saved in the row, and since it is empty the name
    // is just the blank and the text's letter.
    list.SetVersionNumber(22);
    EXPECT_EQ(list.FilenameWithSW(list.Entry(0)->data), QStringLiteral(" A"));
}

// Column 4's heading follows the display of its cells; a set column shows each row's category,
// the overall row none.
TEST_F(ConcordancePlots, ShareHeadingAndSetColumn)
{
    // The fixture does not look after this setting, so it is restored by hand below. The checks in
    // between are EXPECTs; an ASSERT there would leave the test early and keep the changed setting
    // for later tests.
    const bool perMillion = GetDisplayWordsPerMillion();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcPlotList &list = *h.ConcPlotList();
    list.GridHeadings().LoadStandardSet(list.ListType());
    list.GridHeadings().Add(GridHeading(QStringLiteral("Set"), 8));
    addRow(list, row(1000, 1, 0, {1, 2}));
    addRow(list, row(4000, 2, 0, {5}));
    list.Entry(1)->SetCategoryString(QStringLiteral("noun"));
    list.RebuildOverallEntry();
    ASSERT_TRUE(list.overall_row_wanted);
    for (const bool ppm : {true, false}) {
        SetDisplayWordsPerMillion(ppm);
        TGrid_data_rec top;
        list.GetTopRowDataRec(4, top);
        EXPECT_EQ(top.text, ppm ? QStringLiteral("PPM") : QStringLiteral("%"));
        int r = 1;
        const TGrid_data_rec cell = list.DrawgridDataRec(4, r, list.GridAlternative());
        EXPECT_EQ(cell.display_kind, ppm ? lxcell::PerMillion : lxcell::Percent);
        // Two hits in 1,000 words are 2 * 1000000 / 1000 = 2000 per million, or 0.2 percent.
        EXPECT_NEAR(cell.value, ppm ? 2000.0 : 0.2, 1e-4);
    }
    SetDisplayWordsPerMillion(perMillion);
    // The row is taken by value, so each call works on its own copy.
    const auto textAt = [&](int r) {
        return list.DrawgridDataRec(7, r, list.GridAlternative()).text;
    };
    EXPECT_EQ(textAt(0), QString());
    // Grid row 1 is entry 0, which was given no category; "noun" was set on entry 1, which is grid
    // row 2.
    EXPECT_EQ(textAt(1), QString());
    EXPECT_EQ(textAt(2), QStringLiteral("noun"));
}
