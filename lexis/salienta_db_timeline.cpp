/*
 * Spreads the words of a key-word database over the dates of their texts, and scores each text by
 * the overall frequencies of the key words it shares with other texts. The timeline is built in
 * numbered steps that must run in order, the fourth being supplied here. The scores are stored in
 * the database's file list and read back from there when they are turned into text, so they have
 * to be generated first. Both jobs need that file list, whose rows count from 0 while database
 * entries number their texts from 1.
 */
#include "lexis/salienta_db_timeline.h"

#include "lexis/salienta_database.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/stats/maths_routines.h"

#include <algorithm>
#include <cmath>

TSLDBTimelineList::TSLDBTimelineList(TLXBaseHolder *holder, TSLDBList *database)
    : TLXTimelineList(holder, database, TimeLineEntryClass(), database->ToolSignature(),
                      lxsldb::TimelineKind, lxsldb::TimelineGrid),
      m_database(database)
{
}

// Looks words up in a hash of the timeline's entries, so that each database row finds its entry
// without a scan. The argument is not used; the rows come from m_database.
void TSLDBTimelineList::ComputingTimeline_4_InsertTimeData(const TLXBaseDataClass &)
{
    const TLXStatsList *files = m_database->StatsFileList();
    if (!files)
        return;
    QHash<QString, int> entryOfWord;
    for (int i = 0; i < Count(); ++i)
        if (const TTimeLineEntry *e = TimeLineEntry(i))
            entryOfWord.insert(e->data.word, i);
    ThrottledYield yield;
    for (int r = 0; r < m_database->Count() && global_panic_state < 2; ++r) {
        if (!m_database->OKtoAddTimelineEntry(r))
            continue;
        const TSLDBEntry *e = m_database->At(r);
        const int index = entryOfWord.value(m_database->TimelineSearchword(r), -1);
        // -1 is the lookup's default: the word has no timeline entry.
        if (index < 0)
            continue;
        for (std::size_t k = 0; k < e->SLDB_file_numbers_1Based.size(); ++k) {
            yield();
            // File number 1 is row 0 of the file list, hence the subtraction.
            const double date = files->StatsEntryJulianDate(e->SLDB_file_numbers_1Based[k] - 1);
            // Frequencies run parallel to the file numbers; where they are fewer, the missing ones
            // count as 0 and add no hit.
            const std::int32_t f = k < e->SL_freqs_0Based.size() ? e->SL_freqs_0Based[k] : 0;
            if (date != 0 && f > 0)
                AddHitsTo(index, std::uint32_t(f), date);
        }
    }
}

// Rebuilds the timeline from scratch and returns true only if it ends up with entries.
bool TSLDBList::ComputedTimeLine()
{
    if (!GetCarryoutProcedureTagBoolean(58) || !fSLDBTimelineList)
        return false;
    TSLDBTimelineList &t = *fSLDBTimelineList;
    // Cleared before the remaining checks, so that a failed run does not leave an earlier timeline
    // showing.
    t.ClearButNotGridHeadings();
    if (Count() == 0 || !fStatsFileList)
        return false;
    TTimelineSettings settings{};
    GetTimeLineSettings(&settings);
    t.SetTimeLineSettings(settings);
    if (!t.ComputingTimeline_1_SetupDates(*fStatsFileList))
        return false;
    t.ComputingTimeline_2_InitEntries(*this);
    t.ComputingTimeline_3_AddWordCounts(*fStatsFileList);
    t.ComputingTimeline_4_InsertTimeData(*this);
    t.FinalCompute();
    return t.Count() > 0;
}

// Collects for each text the key words found in it, then stores the mean and standard deviation of
// their overall frequencies. Frequencies of 10, 20 and 30 give a mean of 20.
std::vector<TSLDBList::TTextFileCentralityRec> TSLDBList::GenerateTextCentralityScores()
{
    std::vector<TTextFileCentralityRec> recs;
    if (!fStatsFileList)
        return recs;
    fStatsFileList->ClearCentralityScores();
    recs.resize(std::size_t(std::max(0, fStatsFileList->Count())));
    for (std::size_t k = 0; k < recs.size(); ++k)
        recs[k].file_number_0based = std::int32_t(k);
    ThrottledYield yield;
    for (int r = 0; r < Count(); ++r) {
        yield();
        const TSLDBEntry *e = At(r);
        // The limit itself is not enough: with min_shared_texts at 3, a word needs 4 texts.
        if (!e || e->data.n_files <= fSettings.min_shared_texts)
            continue;
        for (const std::int32_t t : e->SLDB_file_numbers_1Based) {
            // Keeps the index t - 1 inside recs; a number below 1 must be caught before the
            // unsigned conversion.
            if (t < 1 || std::size_t(t) > recs.size())
                continue;
            recs[std::size_t(t - 1)].SL_Numbers.push_back(e->data.base_word_entry_number);
            recs[std::size_t(t - 1)].SLDB_importance.push_back(float(e->data.overall_tokenfreq));
        }
    }
    for (TTextFileCentralityRec &rec : recs) {
        if (rec.SLDB_importance.empty())
            continue;
        const std::vector<double> values(rec.SLDB_importance.begin(), rec.SLDB_importance.end());
        const TMeanAndStdDev m = MeanAndStdDev(values);
        rec.mean = float(m.mean);
        rec.std_dev = float(m.std_dev);
        fStatsFileList->SetCentralityScores(rec.file_number_0based, rec.mean, rec.std_dev);
    }
    return recs;
}

// Gives one tab-separated line per text, highest mean first, with texts of equal mean left in the
// order of recs.
QStringList
TSLDBList::TextCentralityScoresAsStringlist(const std::vector<TTextFileCentralityRec> &recs) const
{
    struct Line
    {
        float mean;
        QString text;
    };
    std::vector<Line> lines;
    if (!fStatsFileList)
        return {};
    for (const TTextFileCentralityRec &rec : recs) {
        const auto [mean, sd] = fStatsFileList->GetCentralityScores(rec.file_number_0based);
        // Written as a negation so that a mean that is not a number is dropped too, along with
        // exactly 10.
        if (!(mean > 10.0f))
            continue;
        lines.push_back(
            {mean, QStringLiteral("%1\t%2\t%3\t%4")
                       .arg(fStatsFileList->StatsRowFullFilename(rec.file_number_0based))
                       .arg(double(mean), 0, 'f', 2)
                       .arg(double(sd), 0, 'f', 2)
                       .arg(WordNumbersToStringList(rec.SL_Numbers).join(u','))});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.mean > b.mean; });
    QStringList out;
    for (const Line &l : lines)
        out << l.text;
    return out;
}
