/*
 * Checks how a timeline list turns dated hit lines and dated texts into counts, rates, scores and
 * peaks by period, and how the result is written to and read from a stream. A test fills the two
 * sources of a Fixture and usually calls compute, which sets up the periods, makes the entries,
 * adds word counts and hits, and finishes the figures, in that order. The stream tests save one
 * Fixture's list, in some cases in an older layout or with altered bytes, and read it into
 * another. Building a Fixture also changes the global timeline settings, which the next one starts
 * from.
 */
#include "model/timeline_list.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QDate>

#include <cstring>
#include <gtest/gtest.h>

#include "dated_source.h"

namespace timeline_test {

using lxtest::DatedSource;
using lxtest::jd;

struct Fixture
{
    explicit Fixture(TTimeLineDisplayBasis unit = tlYears)
    {
        TTimelineSettings settings{};
        GetTimeLineSettings(&settings);
        settings.period_unit = unit;
        // The minimums are zeroed because the samples are tiny: with min_periods at 4, as one test
        // sets it, a word that scores in three periods counts as not applicable.
        settings.min_periods = 0;
        settings.min_rate = 0;
        SetTimeLineSettings(settings);
        // The list was built before this body ran, so it is given the settings directly as well as
        // through the global ones.
        timeline.SetTimeLineSettings(settings);
    }
    // Declared first because the sources and the timeline are built with its address; it is also
    // destroyed last.
    lxtest::TestHolder holder;
    DatedSource lines{&holder};
    DatedSource texts{&holder};
    TLXTimelineList timeline{&holder, &holder.main, TimeLineEntryClass(), CurrentSignature(0), 20};

    // The five steps; false when the first one was.
    bool compute(const QStringList &words)
    {
        timeline.ClearButNotGridHeadings();
        // Without periods there is nowhere to put counts, so the later steps are not run and the
        // list stays without entries.
        if (!timeline.ComputingTimeline_1_SetupDates(lines))
            return false;
        timeline.ComputingTimeline_2_InitEntries(words);
        timeline.ComputingTimeline_3_AddWordCounts(texts);
        timeline.ComputingTimeline_4_InsertTimeData(lines);
        timeline.FinalCompute();
        return true;
    }
    std::vector<std::uint32_t> hits(int i) const
    {
        // A negative index picks the overall entry, any other a position in the list. The pointer
        // is used without a check, so the entry must exist.
        std::vector<std::uint32_t> out;
        const TTimeLineEntry *e =
            i < 0 ? timeline.Overall_TimeLineEntry.get() : timeline.TimeLineEntry(i);
        for (const THitAndWordCountRec &p : e->data.periods)
            out.push_back(p.hits);
        return out;
    }
    std::vector<std::uint32_t> words(int i) const
    {
        std::vector<std::uint32_t> out;
        const TTimeLineEntry *e =
            i < 0 ? timeline.Overall_TimeLineEntry.get() : timeline.TimeLineEntry(i);
        for (const THitAndWordCountRec &p : e->data.periods)
            out.push_back(p.words);
        return out;
    }
};

using U = std::vector<std::uint32_t>;

// Two texts (2020: 1,000 words, 2022: 500 words); "a" twice in 2020 and once in 2022, "b" once
// in 2022.
void fillTwoTexts(Fixture &f)
{
    f.texts.AddDated(QStringLiteral("t1"), jd(2020, 5, 1), 1000);
    f.texts.AddDated(QStringLiteral("t2"), jd(2022, 8, 1), 500);
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 5, 1));
    // The same record a second time on purpose: it has to count as a second hit.
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 5, 1));
    f.lines.AddDated(QStringLiteral("b"), jd(2022, 8, 1));
    f.lines.AddDated(QStringLiteral("a"), jd(2022, 8, 1));
}

TEST(Timeline, HitsWordsTotalsAndScoresByPeriod)
{
    Fixture f;
    fillTwoTexts(f);
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("b")}));
    // Three periods, not two: 2021 has neither text nor hit but lies between the first and the
    // last date, so it keeps its place.
    ASSERT_EQ(f.timeline.truedatearr.size(), 3u);
    EXPECT_EQ(f.hits(0), (U{2, 0, 1}));
    EXPECT_EQ(f.words(0), (U{1000, 0, 500}));
    // A word's periods without hits give it no words; the overall row keeps them all.
    EXPECT_EQ(f.words(1), (U{0, 0, 500}));
    EXPECT_EQ(f.hits(-1), (U{2, 0, 2}));
    EXPECT_EQ(f.words(-1), (U{1000, 0, 500}));
    const TTimeLineSavedRec &a = f.timeline.TimeLineEntry(0)->data.fixed;
    // The unary plus passes the macro a value instead of a reference to a field of this record,
    // whose fields follow one another without padding, as the golden bytes further down show.
    EXPECT_EQ(+a.total_hits, 3u);
    EXPECT_EQ(+a.total_words, 1500u);
    // 3 hits in 1,500 words are 2 per 1,000.
    EXPECT_FLOAT_EQ(+a.rate, 2.0f);
    EXPECT_EQ(+a.n_periods, 3);
    EXPECT_EQ(+a.positive_scores, 2);
    // 2 hits in 1,000 words and 1 hit in 500 words both score 2 per 1,000; the year without hits
    // scores 0.
    EXPECT_EQ(f.timeline.TimeLineEntry(0)->data.scores, (std::vector<float>{2, 0, 2}));
    EXPECT_EQ(+f.timeline.Overall_TimeLineEntry->data.fixed.overall, 1);
    EXPECT_EQ(f.timeline.Overall_TimeLineEntry->data.word, lx::Res(u"_LXOverall"));
    // The range is widened to whole years: the first date is 1 May 2020 and the last 1 August
    // 2022.
    EXPECT_EQ(f.timeline.earliest_ymd, (TYearMonthDay{2020, 1, 1}));
    EXPECT_EQ(f.timeline.latest_ymd, (TYearMonthDay{2022, 12, 31}));
    // Two words: row 0 is the overall row.
    EXPECT_EQ(f.timeline.EntryOfRow(0), f.timeline.Overall_TimeLineEntry.get());
    // Column first, then row: column 3 holds the hits and column 2 the words. Row 1 is "a",
    // because the overall row takes row 0.
    EXPECT_EQ(f.timeline.NumericalData(3, 1).value, 3.0f);
    EXPECT_EQ(f.timeline.NumericalData(2, 0).value, 1500.0f);
}

// A date on a period's first day belongs to that period; a text whose words are not known yet
// (-1) adds none.
TEST(Timeline, PeriodStartsAndUnknownWordCounts)
{
    Fixture f;
    f.texts.AddDated(QStringLiteral("t"), jd(2021, 1, 1), 300);
    f.texts.AddDated(QStringLiteral("u"), jd(2020, 6, 1), -1);
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 6, 1));
    f.lines.AddDated(QStringLiteral("a"), jd(2021, 1, 1));
    ASSERT_TRUE(f.compute({QStringLiteral("a")}));
    EXPECT_EQ(f.hits(0), (U{1, 1}));
    // The counts are unsigned, so a -1 that was added instead of skipped would show up as a huge
    // number in 2020.
    EXPECT_EQ(f.words(-1), (U{0, 300}));
    EXPECT_EQ(OfficialStandardNOfHeaders(lxtimeline::ConcordanceTimelineKind), 8);
}

// Lines given in reverse date order, and dates before year 1, make the same periods.
TEST(Timeline, ReverseOrderAndDatesBeforeYear1)
{
    Fixture f(tlDecades);
    // The latest date comes first, so the range can't simply be taken from the first and last
    // line.
    f.lines.AddDated(QStringLiteral("a"), jd(12, 1, 1));
    f.lines.AddDated(QStringLiteral("a"), jd(-1, 6, 1));
    f.lines.AddDated(QStringLiteral("a"), jd(-44, 3, 15));
    f.lines.AddDated(QStringLiteral("a"), 0); // no date: passed over
    ASSERT_TRUE(f.compute({QStringLiteral("a")}));
    // -51..-42, ..., -1..9, 10..19: seven decades.
    ASSERT_EQ(f.timeline.truedatearr.size(), 7u);
    EXPECT_EQ(f.timeline.truedatearr.front(), (TYearMonthDay{-51, 1, 1}));
    EXPECT_EQ(f.hits(0), (U{1, 0, 0, 0, 0, 1, 1}));
    // One word: no overall row in the grid.
    EXPECT_EQ(f.timeline.EntryOfRow(0), f.timeline.TimeLineEntry(0));
}

// Hits go to the entry of their search word's text: equal search words share one entry, and a
// line whose word has no entry adds nothing (not even to the overall row).
TEST(Timeline, HitsFindTheirEntryByText)
{
    Fixture f;
    f.lines.AddDated(QStringLiteral("a"), jd(2020));
    f.lines.AddDated(QStringLiteral("zzz"), jd(2020));
    f.lines.AddDated(QString(), jd(2020));
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("a")}));
    // "a" was asked for twice but makes one entry, and the single hit is not doubled.
    ASSERT_EQ(f.timeline.Count(), 1);
    EXPECT_EQ(f.hits(0), (U{1}));
    EXPECT_EQ(f.hits(-1), (U{1}));
}

TEST(Timeline, NoDatedLineGivesNoPeriods)
{
    Fixture f;
    f.lines.AddDated(QStringLiteral("a"), 0);
    EXPECT_FALSE(f.compute({QStringLiteral("a")}));
    EXPECT_TRUE(f.timeline.truedatearr.empty());
    EXPECT_EQ(f.timeline.Count(), 0);
    // No message here: having no dates is told apart from being refused for too many periods,
    // which the next test covers.
    EXPECT_TRUE(f.timeline.RefusalMessage().isEmpty());
}

// One text dated AD 1 beside one of 2024, by days, would need about 740,000 periods a word.
TEST(Timeline, TooManyPeriodsAreRefusedWithAMessage)
{
    // 2,023 years of about 365.25 days come to roughly 739,000 periods.
    Fixture f(tlDays);
    f.lines.AddDated(QStringLiteral("a"), jd(1, 1, 1));
    f.lines.AddDated(QStringLiteral("a"), jd(2024, 1, 1));
    EXPECT_FALSE(f.compute({QStringLiteral("a")}));
    EXPECT_TRUE(f.timeline.truedatearr.empty());
    EXPECT_FALSE(f.timeline.RefusalMessage().isEmpty());
    // With no periods set up, a date that was in the data also gets -1.
    EXPECT_EQ(f.timeline.PeriodOfDate(jd(2024, 1, 1)), -1);
}

TEST(Timeline, SegmentValuesAndNotApplicable)
{
    Fixture f;
    for (int y = 2020; y <= 2025; ++y)
        f.texts.AddDated(QStringLiteral("t"), jd(y), 1000);
    f.lines.AddDated(QStringLiteral("a"), jd(2020));
    f.lines.AddDated(QStringLiteral("a"), jd(2023));
    f.lines.AddDated(QStringLiteral("a"), jd(2023));
    f.lines.AddDated(QStringLiteral("a"), jd(2025));
    f.lines.AddDated(QStringLiteral("b"), jd(2025)); // keeps the range; "c" has no hit
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("c")}));
    TTimeLineEntry &a = *f.timeline.TimeLineEntry(0);
    // Segments 3, -1, 5 use only period 3.
    const std::int32_t segs[5] = {3, -1, 5, -1, -1};
    // Period 3 has 2 of the 4 hits. The list of segments ends at the first -1; had the 5 behind it
    // counted, the result would be 75.
    EXPECT_DOUBLE_EQ(a.PeriodHitsPercent(segs), 50.0);
    // 2 hits in that year's 1,000 words.
    EXPECT_DOUBLE_EQ(a.PeriodPer1000(segs), 2.0);
    EXPECT_FLOAT_EQ(+a.data.fixed.last_segment_rate, 2.0f);
    // Period 1 is 2021, which has no hit. For a word that has hits elsewhere this is a true zero,
    // a different state from not applicable.
    const std::int32_t empty[5] = {1, -1, -1, -1, -1};
    EXPECT_DOUBLE_EQ(a.PeriodHitsPercent(empty), 0.0);
    EXPECT_EQ(+a.data.fixed.display_state, lxtimeline::StateZero);
    // A word without hits: no words, rate -1, segment values not applicable.
    TTimeLineEntry &c = *f.timeline.TimeLineEntry(1);
    // No period gave this word any words, so a rate would mean dividing by zero; -1 stands in its
    // place.
    EXPECT_EQ(+c.data.fixed.total_words, 0u);
    EXPECT_FLOAT_EQ(+c.data.fixed.rate, -1.0f);
    EXPECT_DOUBLE_EQ(c.PeriodHitsPercent(segs), lxtimeline::NotApplicableValue);
    EXPECT_EQ(+c.data.fixed.display_state, lxtimeline::StateNotApplicable);
    // Peaks: scores 1, 0, 0, 2, 0, 1; the peak (above mean + deviation) is period 3.
    EXPECT_EQ(a.peaks.count, 1);
    EXPECT_EQ(a.peaks.first, 3);
    EXPECT_EQ(a.peaks.last, 3);
    // The settings' least number of positive periods makes "a" not applicable too.
    TTimelineSettings s = f.timeline.TimeLineSettings();
    s.min_periods = 4;
    // The new minimum works on the next call without another compute: "a" scores in three periods,
    // fewer than the four now asked for.
    f.timeline.SetTimeLineSettings(s);
    EXPECT_DOUBLE_EQ(a.PeriodPer1000(segs), lxtimeline::NotApplicableValue);
}

TEST(Timeline, AddHitsToAddsCountsAndOneOverall)
{
    Fixture f;
    f.lines.AddDated(QStringLiteral("a"), jd(2020));
    f.lines.AddDated(QStringLiteral("a"), jd(2021));
    ASSERT_TRUE(f.timeline.ComputingTimeline_1_SetupDates(f.lines));
    // The word is "k" and the later steps are not run, so the lines above give the range of dates
    // and no hits; what is counted below comes from AddHitsTo.
    f.timeline.ComputingTimeline_2_InitEntries(QStringList{QStringLiteral("k")});
    f.timeline.AddHitsTo(0, 7, jd(2021, 3, 3));
    f.timeline.AddHitsTo(5, 7, jd(2021, 3, 3)); // no such entry
    f.timeline.AddHitsTo(0, 7, jd(2030));       // no such period
    EXPECT_EQ(f.hits(0), (U{0, 7}));
    // The 7 hits raise the entry by 7 but the overall row by 1. The two calls with a wrong entry
    // or date leave both rows as they were.
    EXPECT_EQ(f.hits(-1), (U{0, 1}));
}

TEST(Timeline, SortsByTheTimelineColumnAndWord)
{
    Fixture f;
    f.texts.AddDated(QStringLiteral("t"), jd(2020), 1000);
    f.texts.AddDated(QStringLiteral("t"), jd(2021), 1000);
    for (const char *w : {"x", "y", "y", "z", "z", "z"})
        f.lines.AddDated(QString::fromLatin1(w), jd(2021));
    // This gives "x" two hits in total, as many as "y", so the order expected below comes out only
    // if 2021 is looked at by itself.
    f.lines.AddDated(QStringLiteral("x"), jd(2020));
    ASSERT_TRUE(f.compute({QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("y")}));
    f.timeline.timeline_data_sort.timeline_sort = 1; // per 1,000 words of the segments
    // No DoASort is needed here: choosing the segment is enough to bring the new order. In 2021
    // the rates are 3 for "z", 2 for "y" and 1 for "x", highest first.
    f.timeline.SetTimelineFocussedSegment(1);
    EXPECT_EQ(f.timeline.SearchWordsAsStringlist(),
              (QStringList{QStringLiteral("z"), QStringLiteral("y"), QStringLiteral("x")}));
    f.timeline.SetSortAlphAscending();
    // After the change to alphabetical order the sort is called explicitly, with the last
    // position, not the count, as its end.
    f.timeline.DoASort(-1, 0, f.timeline.Count() - 1);
    EXPECT_EQ(f.timeline.SearchWordsAsStringlist(),
              (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
}

TEST(Timeline, TextForm)
{
    Fixture f;
    fillTwoTexts(f);
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("b")}));
    // Row 1 is "a". Its heading line is followed by the periods with hits, which keep their own
    // numbers: 00 and 02, with 2021 left out.
    const QStringList lines = f.timeline.TimeLineDataAsStringList(1, u'\t', false, false);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("A\t3\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("00 2020\t2\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("02 2022\t1\t")));
    EXPECT_EQ(f.timeline.TimeLineDataAsStringList(1, u'\t', true, true).size(), 4);
    EXPECT_EQ(
        f.timeline.TimeLineDataDateHeaders(),
        (QStringList{QStringLiteral("2020"), QStringLiteral("2021"), QStringLiteral("2022")}));
}

// ---------------------------------------------------------------------------------------------
// Streams.

struct Bytes
{
    // The calls return the object itself, so a record can be written as one chain in the order of
    // its fields.
    QByteArray b;
    Bytes &raw(const void *p, int n)
    {
        b.append(static_cast<const char *>(p), n);
        return *this;
    }
    // Copies the value's memory as it stands, so the bytes are little-endian on a little-endian
    // machine.
    template <typename T> Bytes &le(T v) { return raw(&v, sizeof v); }
    Bytes &str(const QString &s)
    {
        // The length counts UTF-16 units, not bytes, and no terminator follows: "b" becomes 01 00
        // 00 00 62 00.
        le(std::int32_t(s.size()));
        for (QChar c : s)
            le(std::uint16_t(c.unicode()));
        return *this;
    }
};

QByteArray saved(TLXTimelineList &list)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.SaveToStream(buf));
    return buf.data();
}

bool readInto(TLXTimelineList &list, const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    // Hands back the reader's result without asserting it, because the damage tests expect false.
    return list.ReadFromStream(buf);
}

TEST(TimelineStream, GoldenEntryAndVersion23List)
{
    Fixture f;
    fillTwoTexts(f);
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("b")}));
    const TTimeLineEntry &b = *f.timeline.TimeLineEntry(1);
    QBuffer one;
    one.open(QIODevice::WriteOnly);
    ASSERT_TRUE(b.SaveToStream(one));
    const TTimeLineSavedRec &r = b.data.fixed;
    Bytes golden;
    // The number of periods is written twice: here, ahead of the record, and again at offset 25
    // inside it. The reader has to find them equal, which DamagedListsFail relies on.
    golden.le(std::int32_t(3));                                                 // n
    golden.le(std::uint8_t(tlYears)).le(jd(2020)).le(jd(2022, 12, 31));         // 0, 1, 9
    golden.le(std::uint32_t(500)).le(std::uint32_t(1)).le(std::int32_t(3));     // 17, 21, 25
    // Dispersion, and further down the mean, deviation and peak bytes, are copied from the entry
    // itself, so for these the comparison proves the position and not the value.
    golden.le(std::int32_t(1)).le(std::int32_t(500)).le(2.0f).le(r.dispersion); // 29..41
    golden.le(std::uint8_t(0)).le(std::uint8_t(0)).le(std::uint16_t(0));        // 45, 46, 47
    golden.raw(r.peak_breakdown, 8).raw(r.peak_breakdown, 8);                   // 49, 57
    golden.le(std::int32_t(0)).le(std::int32_t(1));                             // 65, 69
    golden.le(r.scores_mean).le(r.scores_std_dev).le(0.0f);                     // 73, 77, 81
    golden.raw(QByteArray(20, '\0').constData(), 20);                           // 85
    golden.str(QStringLiteral("b"));
    // Hits, then words, for the three periods. 2020 has 0 words although its text has 1,000, since
    // "b" has no hit there.
    golden.le(std::uint32_t(0)).le(std::uint32_t(0)).le(std::uint32_t(0)).le(std::uint32_t(0));
    golden.le(std::uint32_t(1)).le(std::uint32_t(500));
    golden.le(0.0f).le(0.0f).le(2.0f); // scores
    EXPECT_EQ(one.data().toHex(), golden.b.toHex());
    std::int32_t peak = 0;
    // Copied out because the field is an array of bytes; its first four hold the number of the
    // peak period, here 2 for 2022.
    std::memcpy(&peak, r.peak_breakdown, 4);
    EXPECT_EQ(peak, 2);

    const QByteArray list = saved(f.timeline);
    EXPECT_EQ(f.timeline.GetVersionNumber(), 23);
    TTimelineSettings settings = f.timeline.TimeLineSettings();
    // The settings are the last 48 bytes of the list, behind the overall row.
    EXPECT_EQ(list.right(48), QByteArray(reinterpret_cast<const char *>(&settings), 48));
    EXPECT_TRUE(list.contains(golden.b));

    // Built with months on purpose, so that the years found after reading must have come from the
    // stream.
    Fixture g(tlMonths);
    ASSERT_TRUE(readInto(g.timeline, list));
    EXPECT_EQ(g.timeline.TimeLineSettings().period_unit, tlYears);
    ASSERT_EQ(g.timeline.Count(), 2);
    EXPECT_EQ(g.timeline.truedatearr, f.timeline.truedatearr);
    EXPECT_EQ(g.hits(0), (U{2, 0, 1}));
    EXPECT_EQ(g.timeline.TimeLineEntry(0)->data.scores, (std::vector<float>{2, 0, 2}));
    EXPECT_EQ(g.hits(-1), (U{2, 0, 2}));
    EXPECT_EQ(g.timeline.PeriodOfDate(jd(2021, 6, 6)), 1);
    // Saving what was read gives the same bytes again, so nothing is lost or altered on the way.
    EXPECT_EQ(saved(g.timeline), list);
}

// An entry in the layout of lists of version 21: the 109-byte record without scores.
class Version21Entry : public TTimeLineEntry
{
public:
    using TTimeLineEntry::TTimeLineEntry;
    bool SaveToStream(QIODevice &s) const override
    {
        // The filler is not zero, so a reader that took in more than the first 46 bytes would show
        // it in last_segment_rate, which the test expects to be 0.
        QByteArray record(109, char(0xEE)); // bytes past 45 are dropped when read
        std::memcpy(record.data(), &data.fixed, 46);
        Bytes b;
        b.le(std::int32_t(data.periods.size())).raw(record.constData(), 109).str(data.word);
        // No scores follow the periods in this layout; the reader has to work them out again.
        for (const THitAndWordCountRec &p : data.periods)
            b.le(p.hits).le(p.words);
        return lx::writeBytes(s, b.b.constData(), b.b.size());
    }
};

// Writes the list as a list of version 21 or 22 would be: no settings after the overall row.
QByteArray olderList(Fixture &f, int version)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    f.timeline.SetVersionNumber(version);
    // The qualified call passes by the timeline's own SaveToStream, which would add the settings
    // and raise the version to 23. The overall row then has to be written by hand.
    EXPECT_TRUE(f.timeline.TLXYoungerSister_W_Overall::SaveToStream(buf));
    EXPECT_TRUE(f.timeline.Overall_TimeLineEntry->SaveToStream(buf));
    return buf.data();
}

TEST(TimelineStream, Version21RecordsAndRecomputedScores)
{
    Fixture f(tlMonths);
    f.texts.AddDated(QStringLiteral("t"), jd(2020, 1, 5), 400);
    f.texts.AddDated(QStringLiteral("t"), jd(2020, 3, 5), 100);
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 1, 5));
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 3, 5));
    f.lines.AddDated(QStringLiteral("a"), jd(2020, 3, 6));
    ASSERT_TRUE(f.compute({QStringLiteral("a")}));
    // Re-made with entries that write the older layout.
    TLXTimelineList old(
        &f.holder, &f.holder.main,
        [](TLXBaseDataClass *l, TLXBaseHolder *h) {
            return std::make_unique<Version21Entry>(l, h);
        },
        CurrentSignature(0), 20);
    auto e = std::make_unique<Version21Entry>(&old, &f.holder);
    // The layout is decided by the entry's own SaveToStream, so the computed data is moved into
    // entries of the older class, the overall one included.
    e->data = f.timeline.TimeLineEntry(0)->data;
    old.Add(std::move(e));
    old.Overall_TimeLineEntry = std::make_unique<Version21Entry>(&old, &f.holder);
    old.Overall_TimeLineEntry->data = f.timeline.Overall_TimeLineEntry->data;
    Fixture g(tlYears);
    // The reader keeps its own settings; with a unit of 0 it takes the first entry's (months).
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    old.SetVersionNumber(21);
    ASSERT_TRUE(old.TLXYoungerSister_W_Overall::SaveToStream(buf));
    ASSERT_TRUE(old.Overall_TimeLineEntry->SaveToStream(buf));
    ASSERT_TRUE(readInto(g.timeline, buf.data()));
    EXPECT_EQ(g.timeline.TimeLineSettings().period_unit, tlMonths);
    ASSERT_EQ(g.timeline.Count(), 1);
    const TTimeLineDataRecApr2020 &d = g.timeline.TimeLineEntry(0)->data;
    EXPECT_EQ(g.hits(0), (U{1, 0, 2}));
    EXPECT_EQ(+d.fixed.total_hits, 3u);
    EXPECT_EQ(+d.fixed.last_segment_rate, 0.0f); // past the 46 mapped bytes
    // Recomputed from the counts: 1 hit in 400 words is 2.5 per 1,000, February has none, and 2
    // hits in 100 words are 20.
    EXPECT_EQ(d.scores, (std::vector<float>{2.5f, 0, 20}));
    EXPECT_EQ(g.timeline.truedatearr.size(), 3u);
}

TEST(TimelineStream, Version22ReadsWithoutSettings)
{
    Fixture f;
    fillTwoTexts(f);
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("b")}));
    const QByteArray bytes = olderList(f, 22);
    Fixture g(tlYears);
    TTimelineSettings mine = g.timeline.TimeLineSettings();
    // Differs from the 0 a Fixture sets, so the check below can tell that reading left the list's
    // own settings alone.
    mine.min_periods = 3;
    g.timeline.SetTimeLineSettings(mine);
    ASSERT_TRUE(readInto(g.timeline, bytes));
    EXPECT_EQ(g.timeline.TimeLineSettings().min_periods, 3);
    EXPECT_EQ(g.hits(1), (U{0, 0, 1}));
    // Saved again, it carries version 23 and the settings.
    EXPECT_EQ(saved(g.timeline).size(), bytes.size() + 48);
    EXPECT_EQ(g.timeline.GetVersionNumber(), 23);
}

// Damaged lists fail cleanly: cut anywhere, or with period counts that disagree or that claim
// more periods than the bytes left hold.
TEST(TimelineStream, DamagedListsFail)
{
    Fixture f;
    fillTwoTexts(f);
    ASSERT_TRUE(f.compute({QStringLiteral("a"), QStringLiteral("b")}));
    const QByteArray good = saved(f.timeline);
    // Tries each shorter length, from no bytes to one byte short. A new Fixture for each cut keeps
    // one failed read from affecting the next.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        Fixture g;
        ASSERT_FALSE(readInto(g.timeline, good.left(cut))) << cut;
        // Entries read before the failure must be gone too, so a caller never gets half a list.
        EXPECT_EQ(g.timeline.Count(), 0);
    }
    QBuffer one;
    one.open(QIODevice::WriteOnly);
    ASSERT_TRUE(f.timeline.TimeLineEntry(0)->SaveToStream(one));
    const qsizetype at = good.indexOf(one.data());
    // indexOf gives -1 if the entry's bytes are not found; the offsets below would then point at
    // the wrong place.
    ASSERT_GT(at, 0);
    struct Damage
    {
        const char *name;
        int offset; // from the entry's start
        std::int32_t value;
    };
    // Offset 0 is the count ahead of the record and 4 + 25 the one inside it. An offset of -1
    // changes both to the same value, so the two agree and the reader must find the fault in
    // another way.
    const Damage damages[] = {
        {"n_differs_from_record", 0, 2},       {"record_count_differs", 4 + 25, 4},
        {"both_huge", -1, 0x7FFFFFFF},         {"negative", -1, -1},
        {"fewer_than_the_overall_row", -1, 2},
    };
    for (const Damage &d : damages) {
        QByteArray bad = good;
        if (d.offset >= 0) {
            lx::putInt32(bad.data() + at, d.offset, d.value);
        } else {
            lx::putInt32(bad.data() + at, 0, d.value);
            lx::putInt32(bad.data() + at, 4 + 25, d.value);
        }
        if (std::strcmp(d.name, "fewer_than_the_overall_row") == 0) {
            // A whole entry of two periods in place of three.
            TTimeLineEntry shorter(&f.timeline, &f.holder);
            shorter.data = f.timeline.TimeLineEntry(0)->data;
            shorter.data.periods.resize(2);
            shorter.data.scores.resize(2);
            QBuffer s;
            s.open(QIODevice::WriteOnly);
            ASSERT_TRUE(shorter.SaveToStream(s));
            bad = good;
            // Replaces the two counts changed above. The new entry is 12 bytes shorter, 8 for a
            // period's counts and 4 for its score, and is at odds with the overall row, which
            // still has three periods.
            bad.replace(at, one.data().size(), s.data());
        }
        Fixture g;
        EXPECT_FALSE(readInto(g.timeline, bad)) << d.name;
        EXPECT_EQ(g.timeline.Count(), 0) << d.name;
    }
}

} // namespace timeline_test
