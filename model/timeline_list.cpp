/*
 * Spreads the hits and running words of dated texts over a row of consecutive periods, for one
 * entry per word and for an overall entry held beside the rows. The four ComputingTimeline steps
 * run in order: find the date range and build the periods, make the entries, add the words of the
 * texts, add the hits. FinalCompute then turns the raw counts into totals, rates, dispersion,
 * scores and peaks, which the grid, sorting and text output read. The period starts in truedatearr
 * are shared by all of this, and an entry's period vector is indexed in parallel with them.
 * Reading a saved list rebuilds the periods from the stored first and last day instead of running
 * the steps.
 */
#include "model/timeline_list.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// The day numbers that every real date replaces as the earliest and the latest.
constexpr std::int64_t kNoEarliest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNoLatest = std::numeric_limits<std::int64_t>::min();
// The least year a date may have to start a timeline.
constexpr int kEarliestYear = -4001;

// Grid columns of the concordance timeline (alternative 10).
constexpr int kColWord = 1;
constexpr int kColWords = 2;
constexpr int kColHits = 3;
constexpr int kColRate = 4;
constexpr int kColDispersion = 5;
constexpr int kColSet = 6;
// What a sort level compares.
enum SortKind : std::uint8_t {
    // Values 2 to 7 equal the column numbers of the concordance timeline, because Set1Sort casts
    // such a column straight to a kind. Renumbering one side alone would make a column sort by
    // another column's value.
    skWord = 1,
    skWords = 2,
    skHits = 3,
    skRate = 4,
    skDispersion = 5,
    skCategory = 6,
    skTimeline = 7,
};
// Byte 192 of the sort preferences: the timeline column shows percentages.
constexpr int kPercentFlagByte = 192 - 184;

constexpr std::uint8_t kTextHeading = 0;
constexpr std::uint8_t kNumberHeading = 1;

// The concordance timeline's columns: N, word, words, hits, hits per 1,000 words, dispersion,
// set and the timeline.
QList<TGrid_head32> concordanceTimelineHeadings(std::uint8_t)
{
    // The place in this list is the column number, so the order must agree with kColWord to
    // kColSet and with column 7 for the timeline.
    return {GridHeading(lx::Res(u"_LXN"), kNumberHeading, 40),
            GridHeading(lx::Res(u"_LXWord"), kTextHeading, 150),
            GridHeading(lx::Res(u"_LXTokens"), kNumberHeading),
            GridHeading(lx::Res(u"_LXHits"), kNumberHeading),
            GridHeading(QStringLiteral("/1,000"), kNumberHeading, 64, 2),
            GridHeading(lx::Res(u"_LXDispersion"), kNumberHeading, 64, 3),
            GridHeading(lx::Res(u"_LXSet"), kTextHeading),
            GridHeading(lx::Res(u"_LXTimelines"), kTextHeading, 300)};
}

void registerTimelineHeadings()
{
    // The list constructor calls this for every list made, while the registration is program-wide,
    // so the flag lets just the first call through, also with several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBaseHeadings(lxtimeline::ConcordanceTimelineKind, concordanceTimelineHeadings);
    });
}

// Adds in 64 bits and stops at the 32-bit maximum instead of wrapping round: 4,294,967,290 plus 10
// gives 4,294,967,295.
void addSaturated(std::uint32_t &to, std::uint64_t n)
{
    to = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(to) + n, 0xFFFFFFFFu));
}

// The segments until the first negative one (at most five).
std::span<const std::int32_t> validSegments(std::span<const std::int32_t> segments)
{
    // The result is a view into the caller's array, not a copy, so that array must outlive it.
    // Segments 3, 5, -1, 7, -1 give 3 and 5; the 7 is not reached.
    std::size_t n = 0;
    while (n < segments.size() && n < 5 && segments[n] >= 0)
        ++n;
    return segments.first(n);
}

// Tells whether a word has enough data for a segment figure. positive_scores comes from
// ComputeTimelinePeaks and rate from computeTotals, so both must have run. A word without words
// has the rate -1 and so fails even a minimum rate of 0.
bool segmentValuesApply(const TTimeLineSavedRec &r, const TTimelineSettings &settings)
{
    return r.total_hits > 0 && settings.min_periods <= r.positive_scores &&
           !(settings.min_rate > r.rate);
}

// The hits of the segments' periods as a percentage of the word's hits, summed; state
// receives the display state.
double hitsPercentOf(const TTimeLineDataRecApr2020 &rec, std::span<const std::int32_t> segments,
                     const TTimelineSettings &settings, std::uint8_t &state)
{
    // The test also guarantees total_hits above 0, the base of the percentages below. The state is
    // passed out separately so that callers can tell "not applicable" from a real figure.
    if (!segmentValuesApply(rec.fixed, settings)) {
        state = lxtimeline::StateNotApplicable;
        return lxtimeline::NotApplicableValue;
    }
    // With 8 hits in all, segments holding 3 and 1 of them give 37.5 + 12.5 = 50. Segments beyond
    // the last period add nothing, and a segment listed twice counts twice.
    double sum = 0;
    for (const std::int32_t s : validSegments(segments))
        if (std::size_t(s) < rec.periods.size() && rec.periods[std::size_t(s)].hits > 0)
            sum += PercentageOfTotal(rec.periods[std::size_t(s)].hits, rec.fixed.total_hits);
    state = sum == 0 ? lxtimeline::StateZero : lxtimeline::StateNormal;
    return sum;
}

// Hits per 1,000 words over the segments' periods; lastRate receives it after each segment
// with words.
double per1000Of(const TTimeLineDataRecApr2020 &rec, std::span<const std::int32_t> segments,
                 const TTimelineSettings &settings, std::uint8_t &state, float &lastRate)
{
    if (!segmentValuesApply(rec.fixed, settings)) {
        state = lxtimeline::StateNotApplicable;
        return lxtimeline::NotApplicableValue;
    }
    // Hits and words are pooled before dividing, so a period weighs by its words: 2 hits in 1,000
    // words and 4 in 3,000 give 6 * 1000 / 4000 = 1.5, not the mean of the two rates.
    double hits = 0, words = 0, value = 0;
    for (const std::int32_t s : validSegments(segments)) {
        if (std::size_t(s) >= rec.periods.size())
            continue;
        hits += rec.periods[std::size_t(s)].hits;
        words += rec.periods[std::size_t(s)].words;
        // Guards the division. While no segment has had words yet, value stays 0 and lastRate
        // keeps what the caller put in.
        if (words > 0) {
            value = hits * 1000.0 / words;
            lastRate = float(value);
        }
    }
    state = value == 0 ? lxtimeline::StateZero : lxtimeline::StateNormal;
    return value;
}

// A peak lies more than one deviation above the mean, a trough more than one below; a score
// exactly on the limit is neither. With mean 10 and deviation 4, the scores 15, 9, 5, 16 give
// first 0, last 3, count 2, sum 31 and one trough.
TTimelinePeaks peaksOf(const std::vector<float> &scores, double mean, double sd)
{
    TTimelinePeaks p;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] > mean + sd) {
            p.sum += scores[i];
            if (p.first < 0)
                p.first = int(i);
            p.last = int(i);
            ++p.count;
        } else if (scores[i] < mean - sd) {
            ++p.troughs;
        }
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TTimeLineEntry::TTimeLineEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

// The peaks are not part of the stream form, so after a read they stay empty until the list calls
// ComputeTimelinePeaks.
void TTimeLineEntry::ZeroTheDataRec()
{
    data = TTimeLineDataRecApr2020{};
    peaks = TTimelinePeaks{};
}

// Null when the entry has no owner or its owner is another kind of list; the callers then use
// default settings or an empty value.
const TLXTimelineList *TTimeLineEntry::timeline() const
{
    return dynamic_cast<const TLXTimelineList *>(Owner());
}

// The list takes the column first and the row second, the reverse of this method. The row is a
// grid row, in which a shown overall row counts.
TNumberDisplayAndSinglesRec TTimeLineEntry::GetAValueAsSingle(int row, int column) const
{
    const TLXTimelineList *list = timeline();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

bool TTimeLineEntry::SaveToStream(QIODevice &s) const
{
    // The number of periods is taken from the vector and written twice, before the record and
    // inside a corrected copy of it, because ReadFromStream refuses an entry whose two counts
    // differ.
    const auto n = std::int32_t(data.periods.size());
    TTimeLineSavedRec fixed = data.fixed;
    fixed.n_periods = n;
    if (!lx::writeLE(s, n) || !lx::writeBytes(s, &fixed, sizeof fixed) ||
        !WriteAString(s, data.word))
        return false;
    // Twelve bytes a period: first all pairs of hits and words (8 bytes each), then all scores (4
    // bytes each). Three periods take 36 bytes, with the scores starting at byte 24.
    QByteArray bytes(qsizetype(n) * 12, '\0');
    char *p = bytes.data();
    for (const THitAndWordCountRec &period : data.periods) {
        qToLittleEndian(period.hits, p);
        qToLittleEndian(period.words, p + 4);
        p += 8;
    }
    // The scores may be missing or fewer than the periods, for instance before FinalCompute; zeros
    // fill the gap so that the block keeps the length the reader expects.
    for (std::int32_t i = 0; i < n; ++i, p += 4)
        qToLittleEndian(std::size_t(i) < data.scores.size() ? data.scores[std::size_t(i)] : 0.0f,
                        p);
    return lx::writeBytes(s, bytes.constData(), bytes.size());
}

bool TTimeLineEntry::ReadFromStream(QIODevice &s)
{
    try {
        ZeroTheDataRec();
        // The layout depends on the owner's version number, so the list must have read its version
        // before it reads its entries.
        const bool old = Owner() && Owner()->GetVersionNumber() <= lxtimeline::OldLayoutVersion;
        std::int32_t n = 0;
        if (!lx::readLE(s, n) || n < 0)
            return false;
        if (old) {
            std::array<std::uint8_t, lxtimeline::OldRecordSize> bytes{};
            if (!lx::readBytes(s, bytes.data(), qint64(bytes.size())))
                return false;
            // Just the leading part of the old record is laid out like the new one. The fields
            // after it keep the defaults set by ZeroTheDataRec.
            std::memcpy(&data.fixed, bytes.data(), lxtimeline::OldRecordMappedBytes);
        } else if (!lx::readBytes(s, &data.fixed, sizeof data.fixed)) {
            return false;
        }
        // The periods that follow must be the record's and fit in what remains.
        const qint64 perPeriod = old ? 8 : 12;
        // The order of the tests matters: the word stands between the record and the counts, so it
        // must be read before the remaining bytes are measured. Checking the product in 64 bits
        // before the buffer is made keeps a damaged count from asking for a huge allocation.
        if (data.fixed.n_periods != n || !ReadAString(s, data.word) ||
            qint64(n) * perPeriod > lx::bytesRemaining(s))
            return false;
        QByteArray bytes(qsizetype(n) * perPeriod, '\0');
        if (!lx::readBytes(s, bytes.data(), bytes.size()))
            return false;
        const char *p = bytes.constData();
        data.periods.resize(std::size_t(n));
        for (THitAndWordCountRec &period : data.periods) {
            period.hits = qFromLittleEndian<std::uint32_t>(p);
            period.words = qFromLittleEndian<std::uint32_t>(p + 4);
            p += 8;
        }
        // The old layout holds no scores. They stay empty, and the differing sizes make
        // ComputeTimelinePeaks work them out from the periods.
        if (!old) {
            data.scores.resize(std::size_t(n));
            for (float &score : data.scores) {
                score = qFromLittleEndian<float>(p);
                p += 4;
            }
        }
        return true;
    } catch (const std::bad_alloc &) {
        // The entry may be half filled at this point, so a caller must discard it on false, as the
        // list does by clearing itself.
        return false;
    }
}

// Works like hitsPercentOf but also records the display state in the entry, where DrawgridDataRec
// picks it up to leave a cell without a value. Sorting calls the free function instead and so
// leaves the state alone.
double TTimeLineEntry::PeriodHitsPercent(std::span<const std::int32_t> segments)
{
    const TLXTimelineList *list = timeline();
    const TTimelineSettings settings = list ? list->TimeLineSettings() : TTimelineSettings{};
    std::uint8_t state = 0;
    const double value = hitsPercentOf(data, segments, settings, state);
    data.fixed.display_state = state;
    return value;
}

double TTimeLineEntry::PeriodPer1000(std::span<const std::int32_t> segments)
{
    const TLXTimelineList *list = timeline();
    const TTimelineSettings settings = list ? list->TimeLineSettings() : TTimelineSettings{};
    std::uint8_t state = 0;
    // Starting from the stored rate keeps the earlier value when no chosen segment has words or
    // the word does not qualify.
    float last = data.fixed.last_segment_rate;
    const double value = per1000Of(data, segments, settings, state, last);
    data.fixed.display_state = state;
    data.fixed.last_segment_rate = last;
    return value;
}

// ---------------------------------------------------------------------------------------------

TLXTimelineList::TLXTimelineList(TLXBaseHolder *holder, TLXEldestSister *mainList,
                                 TLXEntryClass entryClass, std::int32_t toolSignature,
                                 TLantrovexList listKind, TGrid_alternatives gridAlternative)
    : TLXYoungerSister_W_Overall(holder, mainList, std::move(entryClass), toolSignature, listKind,
                                 gridAlternative)
{
    registerTimelineHeadings();
    GetTimeLineSettings(&fTimeLine_Settings);
    GetTimeLineOrPlotSortPreferences(&timeline_data_sort);
    // The overall entry belongs to the list but is not one of its rows: Count and TimeLineEntry do
    // not reach it, so code that treats all entries must handle it separately.
    Overall_TimeLineEntry = std::make_unique<TTimeLineEntry>(this, holder);
    TLXTimelineList::SetSortSettingsToDefault(true);
}

TLXTimelineList::~TLXTimelineList() = default;

// Identical settings return early, so OnSettingsChanged fires for real changes alone. The periods
// already built are not touched: a new period unit needs ComputingTimeline_1_SetupDates to run
// again.
void TLXTimelineList::SetTimeLineSettings(const TTimelineSettings &settings)
{
    if (std::memcmp(&settings, &fTimeLine_Settings, sizeof settings) == 0)
        return;
    fTimeLine_Settings = settings;
    if (OnSettingsChanged)
        OnSettingsChanged();
}

TTimeLineDisplayBasis TLXTimelineList::PeriodUnit() const
{
    return TTimeLineDisplayBasis(fTimeLine_Settings.period_unit);
}

TTimeLineEntry *TLXTimelineList::TimeLineEntry(int i) const
{
    return dynamic_cast<TTimeLineEntry *>(Get(i));
}

// Translates a grid row to an entry. With the overall row shown, row 0 is the overall entry and
// row 1 is entry 0; without it, row 1 is entry 1.
TTimeLineEntry *TLXTimelineList::EntryOfRow(int row) const
{
    if (OverallCount(GridAlternative()) > 0)
        return row == 0 ? Overall_TimeLineEntry.get() : TimeLineEntry(row - 1);
    return TimeLineEntry(row);
}

TTimeLineDataRecApr2020 TLXTimelineList::TimeLineData(int row) const
{
    const TTimeLineEntry *e = EntryOfRow(row);
    return e ? e->data : TTimeLineDataRecApr2020{};
}

void TLXTimelineList::Clear()
{
    TLXYoungerSister_W_Overall::Clear();
    // The map holds row numbers, which mean nothing once the rows are gone.
    m_entryOfWord.clear();
}

void TLXTimelineList::ClearButNotGridHeadings()
{
    // Clear by itself leaves the periods and the overall figures standing. Here they go too, and
    // the day table is rebuilt after truedatearr is emptied so that no date finds a period any
    // more.
    Clear();
    truedatearr.clear();
    rebuildPeriodDays();
    ClearOverallData();
}

void TLXTimelineList::ClearOverallData()
{
    Overall_TimeLineEntry->ZeroTheDataRec();
}

void TLXTimelineList::SetOverallData(const TTimeLineDataRecApr2020 &rec)
{
    Overall_TimeLineEntry->data = rec;
}

// Derives the day numbers PeriodOfDate searches from truedatearr, so it must follow every change
// to that array. m_lastDay is the day before the next period would begin: with months from January
// to March it is 1 April less one, 31 March.
void TLXTimelineList::rebuildPeriodDays()
{
    m_periodDays.clear();
    m_periodDays.reserve(truedatearr.size());
    for (const TYearMonthDay &ymd : truedatearr)
        m_periodDays.push_back(JulianDayOfYMD(ymd));
    m_lastDay = truedatearr.empty()
                    ? 0
                    : JulianDayOfYMD(IncrementedYMD(PeriodUnit(), truedatearr.back())) - 1;
}

// Builds the periods from the first to the last day, or leaves none. The day table is rebuilt in
// both cases, so it cannot keep entries of an earlier timeline.
bool TLXTimelineList::periodsFrom(double first, double last)
{
    const std::int64_t firstDay = JulianDayOfYMD(TrueDateOfDate(first));
    const std::int64_t lastDay = JulianDayOfYMD(TrueDateOfDate(last));
    const bool ok = firstDay != 0 && lastDay != 0 &&
                    ComputedAllPeriodsTrue(PeriodUnit(), firstDay, lastDay, truedatearr);
    if (!ok) {
        truedatearr.clear();
        // Both days are valid and in order here, so the refusal is put down to the number of
        // periods. For missing or reversed dates no message is set.
        if (firstDay != 0 && lastDay != 0 && firstDay <= lastDay)
            m_refusal = lx::FormatRes(u"_LXTimelineTooManyPeriodsN", {double(MaxTimelinePeriods)});
    }
    rebuildPeriodDays();
    return ok;
}

// Date 0 and a date that gives no day number yield -1, and callers treat a negative result as "not
// on this timeline". Other dates are looked up by their day among the period starts, with
// m_lastDay as the end.
int TLXTimelineList::PeriodOfDate(double date) const
{
    if (date == 0)
        return -1;
    const std::int64_t day = JulianDayOfYMD(TrueDateOfDate(date));
    return day == 0 ? -1 : PeriodOfDay(m_periodDays, m_lastDay, day);
}

// Gives the record one zeroed period per period of the timeline. The scores are dropped because
// they belonged to the former periods.
void TLXTimelineList::newPeriodsOf(TTimeLineDataRecApr2020 &rec) const
{
    rec.periods.assign(truedatearr.size(), THitAndWordCountRec{});
    rec.scores.clear();
    rec.fixed.n_periods = std::int32_t(truedatearr.size());
}

// Step 1: scans the dates of the usable items and builds the periods and the overall record. It
// must come first, since the later steps take the number of periods from here. False means there
// is no timeline; m_refusal then holds a message if the range was valid but refused.
bool TLXTimelineList::ComputingTimeline_1_SetupDates(const TLXBaseDataClass &source)
{
    m_refusal.clear();
    earliest_ymd = latest_ymd = TYearMonthDay{};
    ClearOverallData();
    TTimeLineDataRecApr2020 &overall = Overall_TimeLineEntry->data;
    overall.fixed.period_unit = fTimeLine_Settings.period_unit;
    std::int64_t earliest = kNoEarliest;
    std::int64_t last = kNoLatest;
    ThrottledYield yield;
    // A panic state of 2 or more ends the scan early, and the range then rests on the dates seen
    // so far.
    for (int i = 0; i < source.Count() && global_panic_state < 2; ++i) {
        yield();
        if (!source.OKtoAddTimelineEntry(i))
            continue;
        const TYearMonthDay ymd = TrueDateOfDate(source.TextualDateAndTime(i));
        if (ymd.year == 0)
            continue;
        const std::int64_t day = JulianDayOfYMD(ymd);
        // A year of -4001 or before cannot set the start, though it may still set the end. If no
        // date passes this test, earliest keeps its starting value and the step fails below.
        if (ymd.year > kEarliestYear && day < earliest)
            earliest = day;
        if (day > last)
            last = day;
    }
    bool ok = earliest != kNoEarliest && last != kNoLatest && earliest <= last;
    if (ok) {
        // The range is widened to whole periods. If the periods are months, texts from 14 March to
        // 2 May give 1 March to 31 May, so the first and last period are as long as their
        // neighbours.
        earliest_valid = double(EdgeOfPeriod(PeriodUnit(), earliest, false));
        latest = double(EdgeOfPeriod(PeriodUnit(), last, true));
        ok = earliest_valid != 0 && latest != 0 && periodsFrom(earliest_valid, latest);
    }
    // On failure the overall record is left without periods, so the bounds tests in steps 3 and 4
    // skip every text and hit.
    if (!ok) {
        truedatearr.clear();
        rebuildPeriodDays();
        earliest_valid = latest = 0;
        return false;
    }
    earliest_ymd = TrueDateOfDate(earliest_valid);
    latest_ymd = TrueDateOfDate(latest);
    // Steps 3 and 4 compare a period number with the size of the overall vector, so it must have
    // its full length before they run.
    newPeriodsOf(overall);
    overall.word = lx::Res(u"_LXOverall");
    // These two days are saved with the record, and ReadFromStream rebuilds the whole row of
    // periods from them.
    overall.fixed.first_start = earliest_valid;
    overall.fixed.last_end = latest;
    return true;
}

// Step 2: gives every word a row with empty periods. A word that already has a row is reset in
// place, so rows are not doubled and keep their position; rows whose word is not in the list are
// left as they are.
void TLXTimelineList::ComputingTimeline_2_InitEntries(const QStringList &words)
{
    m_entryOfWord.clear();
    for (int i = 0; i < Count(); ++i)
        if (const TTimeLineEntry *e = TimeLineEntry(i))
            m_entryOfWord.insert(e->data.word, i);
    const TTimeLineSavedRec &overall = Overall_TimeLineEntry->data.fixed;
    for (const QString &word : words) {
        TTimeLineDataRecApr2020 rec;
        rec.fixed.period_unit = fTimeLine_Settings.period_unit;
        rec.fixed.first_start = overall.first_start;
        rec.fixed.last_end = overall.last_end;
        rec.word = word;
        newPeriodsOf(rec);
        const int at = m_entryOfWord.value(word, -1);
        if (TTimeLineEntry *e = TimeLineEntry(at)) {
            e->data = std::move(rec);
            e->peaks = TTimelinePeaks{};
            continue;
        }
        // The new row goes into the map at once, so a word repeated in the list finds this row the
        // second time instead of getting another.
        auto entry = std::make_unique<TTimeLineEntry>(this, Holder());
        entry->data = std::move(rec);
        m_entryOfWord.insert(word, Add(std::move(entry)));
    }
}

void TLXTimelineList::ComputingTimeline_2_InitEntries(const TLXBaseDataClass &wordList)
{
    QStringList words;
    for (int i = 0; i < wordList.Count(); ++i)
        if (wordList.OKtoAddTimelineEntry(i))
            words.append(wordList.TimelineSearchword(i));
    ComputingTimeline_2_InitEntries(words);
}

// Step 3: adds each text's running words to its period in the overall entry and in every row, so
// that hits can be set against all words of the period. The rows must exist by now, as one added
// later would have no words. A second run without a new step 2 would count the texts twice.
void TLXTimelineList::ComputingTimeline_3_AddWordCounts(const TLXBaseDataClass &texts)
{
    TTimeLineDataRecApr2020 &overall = Overall_TimeLineEntry->data;
    ThrottledYield yield;
    for (int i = 0; i < texts.Count(); ++i) {
        yield();
        // A count below 0 is not known yet.
        const int words = texts.TimelineWordCount(i);
        if (words <= 0)
            continue;
        // A text without a usable date or outside the periods adds no words anywhere, which keeps
        // the overall entry and the rows in agreement.
        const int p = PeriodOfDate(texts.TextualDateAndTime(i));
        if (p < 0 || std::size_t(p) >= overall.periods.size())
            continue;
        addSaturated(overall.periods[std::size_t(p)].words, std::uint64_t(words));
        for (int e = 0; e < Count(); ++e) {
            TTimeLineEntry *entry = TimeLineEntry(e);
            if (entry && std::size_t(p) < entry->data.periods.size())
                addSaturated(entry->data.periods[std::size_t(p)].words, std::uint64_t(words));
        }
    }
}

// Step 4: each usable item of the source is one hit, placed by its date and its search word.
void TLXTimelineList::ComputingTimeline_4_InsertTimeData(const TLXBaseDataClass &source)
{
    // Entries are found by their word: several search-word numbers may share one entry.
    m_entryOfWord.clear();
    // The map is built anew because it holds row numbers, and a sort since step 2 may have moved
    // the rows.
    for (int i = 0; i < Count(); ++i)
        if (const TTimeLineEntry *e = TimeLineEntry(i))
            m_entryOfWord.insert(e->data.word, i);
    std::vector<THitAndWordCountRec> &overall = Overall_TimeLineEntry->data.periods;
    ThrottledYield yield;
    for (int i = 0; i < source.Count() && global_panic_state < 2; ++i) {
        yield();
        if (!source.OKtoAddTimelineEntry(i))
            continue;
        const double date = source.TextualDateAndTime(i);
        if (date == 0)
            continue;
        const int p = PeriodOfDate(date);
        TTimeLineEntry *entry =
            TimeLineEntry(m_entryOfWord.value(source.TimelineSearchword(i), -1));
        // A hit counts in both places or in neither: without a matching row or period it is left
        // out of the overall figures too.
        if (p < 0 || !entry || std::size_t(p) >= entry->data.periods.size() ||
            std::size_t(p) >= overall.size())
            continue;
        addSaturated(entry->data.periods[std::size_t(p)].hits, 1);
        addSaturated(overall[std::size_t(p)].hits, 1);
    }
}

// The index is a row among the entries, not a grid row, so a shown overall row is not counted in
// it. An unknown row or a date outside the periods changes nothing.
void TLXTimelineList::AddHitsTo(int index, std::uint32_t n, double date)
{
    TTimeLineEntry *entry = TimeLineEntry(index);
    std::vector<THitAndWordCountRec> &overall = Overall_TimeLineEntry->data.periods;
    const int p = PeriodOfDate(date);
    if (!entry || p < 0 || std::size_t(p) >= entry->data.periods.size() ||
        std::size_t(p) >= overall.size())
        return;
    addSaturated(entry->data.periods[std::size_t(p)].hits, n);
    addSaturated(overall[std::size_t(p)].hits, 1);
}

// Sums the periods into the record. This changes the periods of a word: with hits/words of
// 2/1,000, 0/5,000 and 4/2,000, the 5,000 becomes 0, leaving 6 hits, 3,000 words and a rate of 2.
// The removed words cannot be recovered here, so hits added later need steps 2 to 4 again.
void TLXTimelineList::computeTotals(TTimeLineEntry &entry) const
{
    TTimeLineDataRecApr2020 &d = entry.data;
    TTimeLineSavedRec &r = d.fixed;
    // Fields of the packed record are read and written whole, never bound to references.
    std::uint32_t hits = 0, words = 0;
    std::int32_t maxHits = 0, maxWords = 0;
    for (THitAndWordCountRec &p : d.periods) {
        // A word's periods without hits give it no words.
        if (!r.overall && p.hits == 0)
            p.words = 0;
        addSaturated(hits, p.hits);
        addSaturated(words, p.words);
        // The maximum fields are signed, so larger counts are held at 2,147,483,647 rather than
        // turning negative.
        maxHits = std::max(maxHits, std::int32_t(std::min<std::uint32_t>(p.hits, INT32_MAX)));
        maxWords = std::max(maxWords, std::int32_t(std::min<std::uint32_t>(p.words, INT32_MAX)));
    }
    r.total_hits = hits;
    r.total_words = words;
    r.max_hits = maxHits;
    r.max_words = maxWords;
    r.n_periods = std::int32_t(d.periods.size());
    // The rate -1 marks an entry without words. It sorts below every real rate and fails a minimum
    // rate of 0 or more.
    r.rate = words > 0 ? float(double(hits) * 1000.0 / double(words)) : -1.0f;
}

// The dispersion is taken from the hits per period alone; the differing numbers of words in the
// periods play no part.
void TLXTimelineList::ComputeDispersion(TTimeLineEntry &entry) const
{
    std::vector<double> hits;
    hits.reserve(entry.data.periods.size());
    for (const THitAndWordCountRec &p : entry.data.periods)
        hits.push_back(double(p.hits));
    entry.data.fixed.dispersion = float(DispersionValue(hits));
}

void TLXTimelineList::ComputeTimelinePeaks(TTimeLineEntry &entry) const
{
    TTimeLineDataRecApr2020 &d = entry.data;
    TTimeLineSavedRec &r = d.fixed;
    // Existing scores are kept when there is one for each period and their mean is not negative,
    // so a list read from a file uses its saved scores. Whoever changes the periods must clear the
    // scores first, as FinalCompute does.
    if (d.scores.size() != d.periods.size() || r.scores_mean < 0) {
        d.scores = PeriodHitWordCountScores(d.periods);
        const std::vector<double> values(d.scores.begin(), d.scores.end());
        const TMeanAndStdDev m = MeanAndStdDev(values);
        r.scores_mean = float(m.mean);
        r.scores_std_dev = float(m.std_dev);
    }
    const std::array<std::uint8_t, 8> breakdown = MainPeakBreakdown(d.scores);
    // Counts the periods with a score above 0, the figure segmentValuesApply compares with the
    // least number of periods.
    r.positive_scores = std::int32_t(
        std::count_if(d.scores.begin(), d.scores.end(), [](float s) { return s > 0; }));
    r.peaks_field = 0;
    std::memcpy(r.peak_breakdown, breakdown.data(), 8);
    std::memcpy(r.peak_breakdown2, breakdown.data(), 8);
    // The limits come from the stored single-precision mean and deviation, so a list that is saved
    // and read again finds the same peaks.
    entry.peaks = peaksOf(d.scores, r.scores_mean, r.scores_std_dev);
}

// Finishes the timeline after step 4. The totals of all entries come first, because computeTotals
// empties the words of periods without hits and the scores are made from those periods.
void TLXTimelineList::FinalCompute()
{
    // The flag must be set before computeTotals, which would otherwise strip the overall entry of
    // the words in periods without hits.
    Overall_TimeLineEntry->data.fixed.overall = 1;
    std::vector<TTimeLineEntry *> entries;
    for (int i = 0; i < Count(); ++i)
        if (TTimeLineEntry *e = TimeLineEntry(i))
            entries.push_back(e);
    entries.push_back(Overall_TimeLineEntry.get());
    for (TTimeLineEntry *e : entries)
        computeTotals(*e);
    for (TTimeLineEntry *e : entries) {
        MyYieldProcess();
        ComputeDispersion(*e);
    }
    for (TTimeLineEntry *e : entries) {
        MyYieldProcess();
        // The periods may have changed since the scores were made.
        e->data.scores.clear();
        ComputeTimelinePeaks(*e);
    }
    showTimelineColumnHeading();
    AddModification(lxmod::Matched);
}

// Gives the figure shown in the timeline column: share of hits, rate, sum of the peaks, first
// peak, last peak or number of peaks. sortValue makes the same choice and must be changed with it,
// or the order of the rows would not match the figures shown.
double TLXTimelineList::MainSortAlternatives(TTimeLineEntry &entry)
{
    switch (timeline_data_sort.timeline_sort) {
    case 0:
        return entry.PeriodHitsPercent(Segments());
    case 1:
        return entry.PeriodPer1000(Segments());
    case 2:
        return entry.peaks.sum;
    case 3:
        return entry.peaks.first;
    case 4:
        return entry.peaks.last;
    default:
        return entry.peaks.count;
    }
}

QStringList TLXTimelineList::TimeLineDataDateHeaders() const
{
    QStringList labels;
    for (const TYearMonthDay &start : truedatearr)
        labels.append(PeriodLabel(PeriodUnit(), start, m_timesRounded));
    return labels;
}

// Without periods the heading is the bare name, with one period the name and its label, and with
// more the name, the number of periods and the first and last label.
QString TLXTimelineList::TimelineColumnHeading() const
{
    const QString name = lx::Res(u"_LXTimelines");
    if (truedatearr.empty())
        return name;
    const QString first = PeriodLabel(PeriodUnit(), truedatearr.front(), m_timesRounded);
    if (truedatearr.size() == 1)
        return lx::Format(QStringLiteral("%s (%s)"), {name, first});
    const QString last = PeriodLabel(PeriodUnit(), truedatearr.back(), m_timesRounded);
    return lx::Format(QStringLiteral("%s (%d) (%s)"),
                      {name, int(truedatearr.size()), first + QStringLiteral(" - ") + last});
}

void TLXTimelineList::showTimelineColumnHeading()
{
    if (TGrid_head32 *heading = GridHeadings().At(GetPlotOrTimelineColumnNumber()))
        heading->text = TimelineColumnHeading();
}

QStringList TLXTimelineList::TimeLineDataAsStringList(int row, QChar separator, bool withEmpty,
                                                      bool withoutNumbers) const
{
    QStringList out;
    const TTimeLineEntry *entry = EntryOfRow(row);
    if (!entry)
        return out;
    const auto n = [](double v) { return lx::Format(QStringLiteral("%0.n"), {v}); };
    const auto pc = [](double v) { return lx::Format(QStringLiteral("%3.2n"), {v}); };
    // One block per entry: a line with the word in capitals and its totals, then a line per
    // period. The same function serves the entry and those joined to it, each with its own totals
    // as the base of its percentages.
    const auto linesOf = [&](const TTimeLineDataRecApr2020 &d) {
        out.append(d.word.toUpper() + separator + n(d.fixed.total_hits) + separator +
                   n(d.fixed.total_words));
        const TTimeLineDisplayBasis unit = TTimeLineDisplayBasis(d.fixed.period_unit);
        for (std::size_t i = 0; i < d.periods.size(); ++i) {
            const THitAndWordCountRec &p = d.periods[i];
            if (p.hits == 0 && !withEmpty)
                continue;
            // The unit comes from the record, but the start dates come from the list; a period
            // beyond the list's dates gets an empty label instead of a read past the end.
            QString line = i < truedatearr.size()
                               ? PeriodLabel(unit, truedatearr[i], m_timesRounded)
                               : QString();
            // The number is the period's index from 0, padded to two digits (00, 07, 123), so
            // lines left out as empty show as gaps in the numbering.
            if (!withoutNumbers)
                line.prepend(QStringLiteral("%1 ").arg(qulonglong(i), 2, 10, QLatin1Char('0')));
            line += separator + n(p.hits) + separator +
                    pc(PercentageOfTotal(p.hits, d.fixed.total_hits)) + separator + n(p.words) +
                    separator + pc(PercentageOfTotal(p.words, d.fixed.total_words)) + separator +
                    pc(p.words > 0 ? double(p.hits) * 1000.0 / double(p.words) : 0.0);
            out.append(line);
        }
    };
    linesOf(entry->data);
    for (const auto &joined : entry->Joins())
        if (const auto *j = dynamic_cast<const TTimeLineEntry *>(joined.get()))
            linesOf(j->data);
    return out;
}

// The timeline is the last standard column in both grids; NumericalData treats higher numbers as
// the user's columns.
int TLXTimelineList::GetPlotOrTimelineColumnNumber() const
{
    return GridAlternative() == lxtimeline::KeyWordDatabaseGrid ? 6 : 7;
}

// Sorts the list by one chosen period, highest first. Setting the other four segments to -1
// matters because validSegments stops at the first negative one. Ties are settled by dispersion,
// highest first, in the key-word database grid and by the word elsewhere.
void TLXTimelineList::SetTimelineFocussedSegment(std::int32_t segment)
{
    timeline_data_sort.segments[0] = segment;
    for (int i = 1; i < 5; ++i)
        timeline_data_sort.segments[i] = -1;
    last_period_chosen = segment;
    Set1Sort(0, GetPlotOrTimelineColumnNumber(), false);
    SetSortAscending(0, false);
    if (GridAlternative() == lxtimeline::KeyWordDatabaseGrid) {
        Set1Sort(1, 3, false);
        SetSortAscending(1, false);
    } else {
        Set1Sort(1, kColWord, false);
    }
    DoASort(-1, 0, Count() - 1);
}

std::uint8_t TLXTimelineList::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    return TLXYoungerSister_W_Overall::HeaderColumnToSortNeeded(level, column);
}

bool TLXTimelineList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    // The base judges the level and column first; on refusal the sort kinds and the percentage
    // flag stay as they were.
    if (!TLXYoungerSister_W_Overall::Set1Sort(level, column, toggle))
        return false;
    std::uint8_t *prefs = reinterpret_cast<std::uint8_t *>(timeline_data_sort.reserved184);
    if (level == 0)
        prefs[kPercentFlagByte] = 0;
    std::uint8_t kind = skWord;
    if (GridAlternative() == lxtimeline::KeyWordDatabaseGrid) {
        // Indexed by the column of the key-word database grid, whose order differs from the other
        // grid: column 1 is hits, 2 the rate, 3 dispersion, 5 the set and 6 the timeline. Columns
        // 0 and 4, and those outside the table, sort by the word.
        static constexpr std::array<std::uint8_t, 7> kKinds{
            skWord, skHits, skRate, skDispersion, skWord, skCategory, skTimeline};
        kind = column >= 0 && column < 7 ? kKinds[std::size_t(column)] : std::uint8_t(skWord);
    } else if (column >= kColWords && column <= GetPlotOrTimelineColumnNumber()) {
        kind = std::uint8_t(column);
    }
    m_sortKind[std::size_t(level)] = kind;
    // Of the timeline sorts, 0 and 1 set the percentage flag and the peak figures clear it.
    if (kind == skTimeline)
        prefs[kPercentFlagByte] = timeline_data_sort.timeline_sort < 2 ? 1 : 0;
    return true;
}

// The const counterpart of MainSortAlternatives: state and last are thrown away, so comparing rows
// does not alter what the cells show. Word and set give 0 here because CompareWithBase compares
// them as text.
double TLXTimelineList::sortValue(const TTimeLineEntry &entry, int level) const
{
    const TTimeLineDataRecApr2020 &d = entry.data;
    switch (m_sortKind[std::size_t(level)]) {
    case skWords:
        return d.fixed.total_words;
    case skHits:
        return d.fixed.total_hits;
    case skRate:
        return d.fixed.rate;
    case skDispersion:
        return d.fixed.dispersion;
    case skTimeline: {
        std::uint8_t state = 0;
        float last = 0;
        switch (timeline_data_sort.timeline_sort) {
        case 0:
            return hitsPercentOf(d, Segments(), fTimeLine_Settings, state);
        case 1:
            return per1000Of(d, Segments(), fTimeLine_Settings, state, last);
        case 2:
            return entry.peaks.sum;
        case 3:
            return entry.peaks.first;
        case 4:
            return entry.peaks.last;
        default:
            return entry.peaks.count;
        }
    }
    default:
        return 0;
    }
}

void TLXTimelineList::SetBase(const TLXBaseListObject &entry, int level)
{
    TLXYoungerSister_W_Overall::SetBase(entry, level);
    const auto *e = dynamic_cast<const TTimeLineEntry *>(&entry);
    if (!e || level < 0 || level >= 3)
        return;
    base_compare_data = e->data;
    // The base's figure is worked out once and kept per level, which spares summing its segments
    // again for every row compared with it.
    m_baseValue[std::size_t(level)] = sortValue(*e, level);
}

// Relies on an earlier SetBase for the same level. It gives -1, 0 or 1 for ascending order; a
// missing base, an entry of another type or a level outside 0 to 2 counts as equal.
int TLXTimelineList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    const auto *e = dynamic_cast<const TTimeLineEntry *>(&entry);
    if (!base || !e || level < 0 || level >= 3)
        return 0;
    switch (m_sortKind[std::size_t(level)]) {
    case skWord:
        return CompareMainWords(entry.MainWordOnly(), base->MainWordOnly());
    case skCategory:
        return Compare2Strings(entry.GetCategory(), base->GetCategory());
    default: {
        const double a = sortValue(*e, level);
        const double b = m_baseValue[std::size_t(level)];
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    }
}

void TLXTimelineList::DoASort(int column, int from, int to)
{
    // The peak sorts do not set the display state, so one left by an earlier percentage or rate
    // view would go on blanking cells. Resetting it here prevents that.
    for (int i = 0; i < Count(); ++i)
        if (TTimeLineEntry *e = TimeLineEntry(i))
            e->data.fixed.display_state = lxtimeline::StateNormal;
    TLXYoungerSister_W_Overall::DoASort(column, from, to);
}

void TLXTimelineList::SetSortAlphAscending()
{
    SetSortSettingsToDefault(false);
}

void TLXTimelineList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister_W_Overall::SetSortSettingsToDefault(clearAll);
    // CompareWithBase goes by these kinds and not by the columns, so they must be reset together
    // with the base's sort settings.
    m_sortKind.fill(skWord);
}

QStringList TLXTimelineList::SearchWordsAsStringlist() const
{
    QStringList words;
    for (int i = 0; i < Count(); ++i)
        if (const TTimeLineEntry *e = TimeLineEntry(i))
            words.append(e->data.word);
    return words;
}

TNumberDisplayAndSinglesRec TLXTimelineList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec rec;
    const TTimeLineEntry *e = EntryOfRow(row);
    if (!e)
        return rec;
    const TTimeLineSavedRec &r = e->data.fixed;
    // A column without a figure of its own, such as the word or the set, keeps this integer 1.
    rec.display_kind = lxcell::Integer;
    rec.value = 1;
    // Columns after the timeline column are the user's.
    if (column > GetPlotOrTimelineColumnNumber())
        return GetParsedValue(column - StandardNOfHeaders(), row);
    if (column == 0) {
        rec.value = float(row + 1);
    } else if (GridAlternative() == lxtimeline::KeyWordDatabaseGrid) {
        if (column == 1) {
            rec.value = float(r.total_hits);
        } else if (column == 2) {
            // While the timeline column shows a share or a rate, this column gives the rate last
            // stored by PeriodPer1000; with the peak sorts it gives the rate over the whole
            // timeline.
            rec.value = timeline_data_sort.timeline_sort < 2 ? r.last_segment_rate : r.rate;
            rec.display_kind = lxcell::Decimal;
            rec.label = lx::Res(u"_LXSalientas");
        } else if (column == 3) {
            rec.value = r.dispersion;
            rec.display_kind = lxcell::Decimal;
        }
    } else if (column == kColWords) {
        rec.value = float(r.total_words);
    } else if (column == kColHits) {
        rec.value = float(r.total_hits);
    } else if (column == kColRate) {
        rec.value = r.rate;
        rec.display_kind = lxcell::Decimal;
        rec.label = lx::Res(u"_LXTokens");
    } else if (column == kColDispersion) {
        rec.value = r.dispersion;
        rec.display_kind = lxcell::Decimal;
    }
    // The whole number is cut, not rounded: a rate of 2.7 gives 2.
    rec.number = std::int32_t(rec.value);
    return rec;
}

TGrid_data_rec TLXTimelineList::DrawgridDataRec(int column, int &row, TGrid_alternatives /*alt*/)
{
    TGrid_data_rec rec;
    rec.column = column;
    rec.row = row;
    TTimeLineEntry *e = EntryOfRow(row);
    if (!e)
        return rec;
    const bool overallRow = e == Overall_TimeLineEntry.get();
    const bool kwGrid = GridAlternative() == lxtimeline::KeyWordDatabaseGrid;
    if (column == (kwGrid ? 4 : kColWord)) {
        rec.text = e->data.word;
        rec.is_main_word_column = true;
    } else if (column == (kwGrid ? 5 : kColSet)) {
        // The overall row belongs to no set, so its cell stays empty.
        if (!overallRow)
            rec.text = e->GetCategory();
    } else if (column == GetPlotOrTimelineColumnNumber()) {
        // This call must come before the display state is read two lines down, since it is what
        // sets the state for shares and rates.
        rec.value = MainSortAlternatives(*e);
        rec.display_kind = timeline_data_sort.timeline_sort < 2 ? lxcell::Percent : lxcell::Decimal;
        rec.no_value = e->data.fixed.display_state == lxtimeline::StateNotApplicable;
        // A timeline cell: the workbook export writes its periods on a second worksheet.
        rec.data_kind = 4;
        rec.timeline.word = e->data.word;
        rec.timeline.periods = e->data.periods;
    } else {
        const TNumberDisplayAndSinglesRec value = NumericalData(column, row);
        rec.value = value.value;
        rec.display_kind = value.display_kind;
        CheckForDontShowConstAndDecimals(rec, GridHeadings().GetDatum(column));
        ColourPercentageCell(rec);
    }
    return rec;
}

bool TLXTimelineList::SaveToStream(QIODevice &s)
{
    // Entries are written in the present layout whatever version the list was read with. The
    // version must therefore be raised before the base saves it, or a list from an old file would
    // be read back with the old layout.
    SetVersionNumber(std::max(lxtimeline::ListVersion, GetVersionNumber()));
    return TLXYoungerSister_W_Overall::SaveToStream(s) && Overall_TimeLineEntry->SaveToStream(s) &&
           lx::writeBytes(s, &fTimeLine_Settings, sizeof fTimeLine_Settings);
}

bool TLXTimelineList::ReadFromStream(QIODevice &s)
{
    // Rows, periods and overall figures are emptied first, so neither a short read nor a failure
    // can leave parts of the former list behind.
    ClearButNotGridHeadings();
    bool ok =
        TLXYoungerSister_W_Overall::ReadFromStream(s) && Overall_TimeLineEntry->ReadFromStream(s);
    // The settings must be in place before the periods are rebuilt below, because periodsFrom
    // works with their period unit.
    if (ok && GetVersionNumber() >= lxtimeline::SettingsVersion) {
        TTimelineSettings settings{};
        ok = lx::readBytes(s, &settings, sizeof settings);
        if (ok)
            SetTimeLineSettings(settings);
    } else if (ok && fTimeLine_Settings.period_unit == 0 && Count() > 0) {
        // Lists from before the settings were saved carry the unit in their records. It is taken
        // from the first row, and just when the present settings name no unit.
        TTimelineSettings settings = fTimeLine_Settings;
        settings.period_unit = TimeLineEntry(0)->data.fixed.period_unit;
        SetTimeLineSettings(settings);
    }
    if (!ok) {
        ClearButNotGridHeadings();
        return false;
    }
    Overall_TimeLineEntry->data.fixed.overall = 1;
    earliest_valid = Overall_TimeLineEntry->data.fixed.first_start;
    latest = Overall_TimeLineEntry->data.fixed.last_end;
    const std::size_t n = Overall_TimeLineEntry->data.periods.size();
    if (n == 0) {
        truedatearr.clear();
        rebuildPeriodDays();
    } else {
        // The single periods are not saved, so they are built again from the first and last day. A
        // number different from the stored one means the unit or the dates do not fit the counts,
        // and the read fails.
        ok = periodsFrom(earliest_valid, latest);
    }
    // Every row must have one period per period of the timeline.
    ok = ok && truedatearr.size() == n;
    // Besides the length this proves that every row is a timeline entry, which the loop after it
    // relies on when it dereferences them untested.
    for (int i = 0; ok && i < Count(); ++i)
        ok = TimeLineEntry(i) && TimeLineEntry(i)->data.periods.size() == n;
    if (!ok) {
        ClearButNotGridHeadings();
        return false;
    }
    earliest_ymd = TrueDateOfDate(earliest_valid);
    latest_ymd = TrueDateOfDate(latest);
    // The peaks are not saved and must be found anew. Saved scores are reused for this, and
    // entries of the old layout get theirs now.
    for (int i = 0; i < Count(); ++i)
        ComputeTimelinePeaks(*TimeLineEntry(i));
    ComputeTimelinePeaks(*Overall_TimeLineEntry);
    showTimelineColumnHeading();
    ::SetTimeLineSettings(fTimeLine_Settings);
    // Comes last so that changes marked while the list was being filled do not make a freshly read
    // list count as edited.
    ClearModifications();
    return true;
}

TLXEntryClass TimeLineEntryClass()
{
    // The list calls this to make its own rows. They must be TTimeLineEntry objects, since
    // TimeLineEntry gives null for another type and ReadFromStream then refuses the list.
    return [](TLXBaseDataClass *list, TLXBaseHolder *holder) {
        return std::make_unique<TTimeLineEntry>(list, holder);
    };
}
