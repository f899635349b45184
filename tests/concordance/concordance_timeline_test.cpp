// The concordance's timeline: computed from the lines, the texts' dates and their word counts,
// and saved as the last part of a saved concordance.

#include "concordance/concordance_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/signatures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDate>

#include <gtest/gtest.h>

namespace concordance_timeline_test {

// Dates in the file list are Julian day numbers held as doubles; a year given alone means its 1
// January.
double jd(int y, int m = 1, int d = 1)
{
    return double(QDate(y, m, d).toJulianDay());
}

// Runs each test with yearly periods and the timeline switch (58) on. These settings are reached
// through global functions and outlive a test, so the fixture keeps copies of the previous ones
// and puts them back afterwards.
class ConcordanceTimeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        // Both copies must be taken before anything is changed, since TearDown() restores from
        // them.
        GetConcSaveRec(&m_library);
        GetTimeLineSettings(&m_timeline);
        // Only the unit and the minimum number of periods are replaced; the other timeline
        // settings stay as they were found.
        TTimelineSettings years = m_timeline;
        years.period_unit = tlYears;
        years.min_periods = 0;
        SetTimeLineSettings(years);
        SetCarryoutProcedureTagBoolean(58, true);
    }
    void TearDown() override
    {
        SetCarryoutProcedureTagBoolean(58, false);
        SetTimeLineSettings(m_timeline);
        SetConcSaveRec(m_library);
    }

    // A text dated date with words running words (the file list's words_in_source_file).
    static void addText(TConcordanceHolder &h, double date, std::int32_t words)
    {
        TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
        // The text's place in the list gives both its name and its original number, so the first
        // text added is /t/0.txt and a line refers to it as file 1.
        const int n = files.Count();
        files.Add(std::make_unique<TKwickerFilenameEntry>(
            &files, 100, QStringLiteral("/t/%1.txt").arg(n), date, 22, 3, n));
        files.Entry(n)->SetWordsInFile(words);
        files.EnsureOrderTableAllocated();
    }
    // A line of text file (1-based) and search word sw.
    static void addLine(TConcordanceHolder &h, int file, int sw)
    {
        // Files count from 1 but search words from 0: addLine(h, 2, 1) makes a line in the second
        // text for the second search word.
        TKwickerEntryRec r;
        r.conc_line = QStringLiteral("a line of text");
        r.base.filenum_1_based_original = file;
        r.base.sw_number = sw;
        TConcordanceList &lines = *h.Concordance();
        lines.Add(std::make_unique<TConcordanceEntry>(&lines, &h, r));
    }
    // Texts of 2020 (1,000 words) and 2022 (500 words); "cat" three times, "dog" once.
    static void fill(TConcordanceHolder &h)
    {
        // No text falls in 2021, so a yearly timeline of this data has an empty middle period:
        // "cat" has the hits 2, 0, 1 and "dog" 0, 0, 1.
        addText(h, jd(2020, 4, 1), 1000);
        addText(h, jd(2022, 9, 1), 500);
        h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
        h.SearchWords().AddedSearchWords(QStringLiteral("dog"));
        addLine(h, 1, 0);
        addLine(h, 1, 0);
        addLine(h, 2, 0);
        addLine(h, 2, 1);
    }
    // Takes one count out of each period, so that a whole row can be compared with a braced list
    // in a single check.
    static std::vector<std::uint32_t> periodWords(const TTimeLineEntry &e)
    {
        std::vector<std::uint32_t> out;
        for (const THitAndWordCountRec &p : e.data.periods)
            out.push_back(p.words);
        return out;
    }
    static std::vector<std::uint32_t> periodHits(const TTimeLineEntry &e)
    {
        std::vector<std::uint32_t> out;
        for (const THitAndWordCountRec &p : e.data.periods)
            out.push_back(p.hits);
        return out;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 m_library{};
    TTimelineSettings m_timeline{};
};

using U = std::vector<std::uint32_t>;

TEST_F(ConcordanceTimeline, ComputedFromLinesDatesAndTheTextsWords)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    // Needs the texts, search words and lines in place first, as the entries are worked out from
    // all three.
    ASSERT_TRUE(h.ComputedTimeline());
    EXPECT_TRUE(h.TimeLineComputed());
    const TLXTimelineList &t = *h.TimeLineList();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.TimeLineEntry(0)->data.word, QStringLiteral("cat"));
    EXPECT_EQ(periodHits(*t.TimeLineEntry(0)), (U{2, 0, 1}));
    // Each text's words come from the file list's words_in_source_file.
    EXPECT_EQ(periodWords(*t.TimeLineEntry(0)), (U{1000, 0, 500}));
    // A text's words count for an entry only where that entry has a line. The one "dog" line is in
    // the 2022 text, so the 1000 words of 2020 are left out; for "cat" they count once although
    // two lines come from that text.
    EXPECT_EQ(periodWords(*t.TimeLineEntry(1)), (U{0, 0, 500}));
    EXPECT_EQ(periodHits(*t.Overall_TimeLineEntry), (U{2, 0, 2}));
    EXPECT_EQ(t.ListType(), 20);
    EXPECT_EQ(t.GridHeadings().Count(), 8);
    const QStringList labels = t.TimeLineDataDateHeaders();
    ASSERT_EQ(labels.size(), 3);
    // With several periods the heading gives their number and then the first and last labels.
    EXPECT_EQ(t.GridHeadings().GetDatum(7).text, lx::Res(u"_LXTimelines") +
                                                     QStringLiteral(" (3) (") + labels[0] +
                                                     QStringLiteral(" - ") + labels[2] + u')');
    EXPECT_EQ(ListTypeAsString(20), QStringLiteral("concordance timeline"));
}

// The run's notes give the timeline's entry count.
TEST_F(ConcordanceTimeline, NotesCountTheTimelineEntries)
{
    // The notes are checked with fast minimal processing off, and the previous value is put back
    // at the end because the setting is global.
    const bool fast = GetFastMinimalProcessing();
    SetFastMinimalProcessing(false);
    // Builds the expected note, a tab and then the resource text with the count filled in, so the
    // check does not depend on the interface language.
    const auto timelineNote = [](double n) {
        return QLatin1Char('\t') +
               lx::FormatRes(u"_LXFunctionNFound", {lx::Res(u"_LXTimelines"), n});
    };
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    h.AddTextSettingsNotes();
    EXPECT_TRUE(h.MainNotes().contains(timelineNote(0))) << h.MainNotes().join(u'\n').toStdString();
    fill(h);
    ASSERT_TRUE(h.ComputedTimeline());
    // Emptied so that the second check sees only the notes written after the timeline was
    // computed.
    h.MainNotes().clear();
    h.AddTextSettingsNotes();
    EXPECT_TRUE(h.MainNotes().contains(timelineNote(2))) << h.MainNotes().join(u'\n').toStdString();
    SetFastMinimalProcessing(fast);
}

// One period names its label alone; no periods leave the column's name.
TEST_F(ConcordanceTimeline, ColumnHeadingOfOnePeriod)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h.TimeLineList()->TimelineColumnHeading(), lx::Res(u"_LXTimelines"));
    addText(h, jd(2021, 3, 1), 100);
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    addLine(h, 1, 0);
    ASSERT_TRUE(h.ComputedTimeline());
    const TLXTimelineList &t = *h.TimeLineList();
    // A single dated text gives a single period, so the heading carries one label, with no count
    // and no range.
    ASSERT_EQ(t.TimeLineDataDateHeaders().size(), 1);
    EXPECT_EQ(t.GridHeadings().GetDatum(7).text, lx::Res(u"_LXTimelines") + QStringLiteral(" (") +
                                                     t.TimeLineDataDateHeaders()[0] + u')');
}

// The switch off or no lines: false and nothing changes; no dated line: an empty timeline.
TEST_F(ConcordanceTimeline, SwitchOffNoLinesOrNoDates)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // The switch is on here, so it is the lack of lines that makes this return false.
    EXPECT_FALSE(h.ComputedTimeline());
    EXPECT_FALSE(h.TimeLineComputed());
    fill(h);
    // Now the holder has everything a timeline needs, which leaves the switch as the only reason
    // for false.
    SetCarryoutProcedureTagBoolean(58, false);
    EXPECT_FALSE(h.ComputedTimeline());
    EXPECT_FALSE(h.TimeLineComputed());

    SetCarryoutProcedureTagBoolean(58, true);
    TConcordanceHolder undated(nullptr, nullptr, nullptr, nullptr);
    // A date of 0 stands for an undated text: its line is present but has no period to go into.
    addText(undated, 0, 1000);
    undated.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    addLine(undated, 1, 0);
    EXPECT_FALSE(undated.ComputedTimeline());
    EXPECT_EQ(undated.TimeLineList()->Count(), 0);
    EXPECT_FALSE(undated.TimeLineComputed());
}

// Search words of equal text share one entry; a line whose search-word number has no search
// word (as after a merge renumbering) adds nothing.
TEST_F(ConcordanceTimeline, LinesFindTheirEntryBySearchWordText)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    addText(h, jd(2020), 100);
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    h.SearchWords().AddedSearchWords(QStringLiteral("dog"));
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    // Number 2 is the second "cat", whose text leads to the entry made for number 0. Number 7 lies
    // beyond the three search words, so its line is missing from the overall hits too, which stay
    // at 1.
    addLine(h, 1, 2);
    addLine(h, 1, 7);
    ASSERT_TRUE(h.ComputedTimeline());
    const TLXTimelineList &t = *h.TimeLineList();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(periodHits(*t.TimeLineEntry(0)), (U{1}));
    EXPECT_EQ(periodHits(*t.TimeLineEntry(1)), (U{0}));
    EXPECT_EQ(periodHits(*t.Overall_TimeLineEntry), (U{1}));
}

TEST_F(ConcordanceTimeline, TooManyPeriodsAreRefusedInTheNotes)
{
    TTimelineSettings days{};
    GetTimeLineSettings(&days);
    // Counted in days, the span from the year 1 to 2024 needs more than 738,000 periods. The
    // fixture's TearDown() puts the unit back.
    days.period_unit = tlDays;
    SetTimeLineSettings(days);
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    addText(h, jd(1, 1, 1), 10);
    addText(h, jd(2024, 1, 1), 10);
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    addLine(h, 1, 0);
    addLine(h, 2, 0);
    EXPECT_FALSE(h.ComputedTimeline());
    EXPECT_EQ(h.TimeLineList()->Count(), 0);
    EXPECT_TRUE(h.MainNotes().join(QString()).contains(
        lx::FormatRes(u"_LXTimelineTooManyPeriodsN", {double(MaxTimelinePeriods)})));
}

// The timeline is saved when it was computed, read back whole, and absent otherwise.
TEST_F(ConcordanceTimeline, SavedAndReadWithTheConcordance)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    const QString plain = home.file(QStringLiteral("plain.cnc"));
    // The same holder is saved before and after computing, so the timeline is what makes the
    // second file longer.
    ASSERT_TRUE(h.SaveToFile(plain, 0, 0, 96));
    ASSERT_TRUE(h.ComputedTimeline());
    const QString withTimeline = home.file(QStringLiteral("timeline.cnc"));
    ASSERT_TRUE(h.SaveToFile(withTimeline, 0, 0, 96));
    const QByteArray a = lxtest::FileBytes(plain);
    const QByteArray b = lxtest::FileBytes(withTimeline);
    ASSERT_GT(b.size(), a.size());

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ReadWholeFromFile(withTimeline, 0).ok);
    EXPECT_TRUE(back.TimeLineComputed());
    ASSERT_EQ(back.TimeLineList()->Count(), 2);
    EXPECT_EQ(periodHits(*back.TimeLineList()->TimeLineEntry(0)), (U{2, 0, 1}));
    // The period dates must come back as well as the counts, one for each of the three years.
    EXPECT_EQ(back.TimeLineList()->truedatearr.size(), 3u);
    EXPECT_EQ(back.TimeLineList()->GridHeadings().GetDatum(7).text,
              h.TimeLineList()->TimelineColumnHeading());

    TConcordanceHolder none(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(none.ReadWholeFromFile(plain, 0).ok);
    EXPECT_FALSE(none.TimeLineComputed());
    EXPECT_EQ(none.TimeLineList()->Count(), 0);

    // Cut inside the timeline part: the read fails.
    const QString cut = home.file(QStringLiteral("cut.cnc"));
    // The timeline is the last part written, so taking 30 bytes off the end damages that part and
    // leaves the lines before it whole.
    ASSERT_TRUE(lxtest::WriteFileBytes(cut, b.left(b.size() - 30)));
    TConcordanceHolder damaged(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(damaged.ReadWholeFromFile(cut, 0).ok);
}

} // namespace concordance_timeline_test
