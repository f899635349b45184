#pragma once

// A timeline: how the hits of words spread over the date periods of their texts. One entry per
// word keeps, per period, its hits and the running words of the texts of that period; an
// overall entry sums all words. The periods follow the calendar of julian_date_routines.h.

#include "model/work_base.h"
#include "platform/settings_library/records.h"
#include "runtime/julian_date_routines.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lxtimeline {
// The list kind of a concordance's timeline.
inline constexpr TLantrovexList ConcordanceTimelineKind = 20;
// Lowest version of a saved timeline list; lists of OldLayoutVersion and below hold the older
// 109-byte entry record without scores, and from SettingsVersion on the settings follow.
inline constexpr int ListVersion = 23;
inline constexpr int SettingsVersion = 23;
inline constexpr int OldLayoutVersion = 21;
inline constexpr int OldRecordSize = 109;
// The part of the older record that maps onto the current one (offsets 0 to 45).
inline constexpr int OldRecordMappedBytes = 46;
// Display states of a record's last computed cell.
inline constexpr std::uint8_t StateNormal = 0;
inline constexpr std::uint8_t StateNotApplicable = 1;
inline constexpr std::uint8_t StateZero = 2;
// The value of a segment cell that does not apply.
inline constexpr double NotApplicableValue = -999.999;
// The grid alternatives of the concordance timeline and of the key-word database timeline.
inline constexpr TGrid_alternatives ConcordanceGrid = 10;
inline constexpr TGrid_alternatives KeyWordDatabaseGrid = 26;
} // namespace lxtimeline

#pragma pack(push, 1)
// The saved part of a timeline record (105 bytes, the file format of an entry's data).
struct TTimeLineSavedRec
{
    std::uint8_t period_unit;        // 0: TTimeLineDisplayBasis
    double first_start;              // 1: Julian day of the first period's start
    double last_end;                 // 9: Julian day of the last period's end
    std::uint32_t total_words;       // 17
    std::uint32_t total_hits;        // 21
    std::int32_t n_periods;          // 25
    std::int32_t max_hits;           // 29: most hits in one period
    std::int32_t max_words;          // 33: most running words in one period
    float rate;                      // 37: hits per 1,000 words; -1 without words
    float dispersion;                // 41
    std::uint8_t overall;            // 45: the overall row (keeps the words of every period)
    std::uint8_t display_state;      // 46: lxtimeline::State*
    std::uint8_t reserved47[2];      // 47
    std::uint8_t peak_breakdown[8];  // 49: MainPeakBreakdown
    std::uint8_t peak_breakdown2[8]; // 57: the same again
    std::int32_t peaks_field;        // 65: 0 once peaks are computed
    std::int32_t positive_scores;    // 69: periods with a score above 0
    float scores_mean;               // 73
    float scores_std_dev;            // 77
    float last_segment_rate;         // 81: per 1,000 words of the last segment query
    std::uint8_t reserved85[20];     // 85
};
#pragma pack(pop)
static_assert(sizeof(TTimeLineSavedRec) == 105);
static_assert(offsetof(TTimeLineSavedRec, first_start) == 1);
static_assert(offsetof(TTimeLineSavedRec, last_end) == 9);
static_assert(offsetof(TTimeLineSavedRec, total_words) == 17);
static_assert(offsetof(TTimeLineSavedRec, total_hits) == 21);
static_assert(offsetof(TTimeLineSavedRec, n_periods) == 25);
static_assert(offsetof(TTimeLineSavedRec, max_hits) == 29);
static_assert(offsetof(TTimeLineSavedRec, max_words) == 33);
static_assert(offsetof(TTimeLineSavedRec, rate) == 37);
static_assert(offsetof(TTimeLineSavedRec, dispersion) == 41);
static_assert(offsetof(TTimeLineSavedRec, overall) == 45);
static_assert(offsetof(TTimeLineSavedRec, display_state) == 46);
static_assert(offsetof(TTimeLineSavedRec, peak_breakdown) == 49);
static_assert(offsetof(TTimeLineSavedRec, peak_breakdown2) == 57);
static_assert(offsetof(TTimeLineSavedRec, peaks_field) == 65);
static_assert(offsetof(TTimeLineSavedRec, positive_scores) == 69);
static_assert(offsetof(TTimeLineSavedRec, scores_mean) == 73);
static_assert(offsetof(TTimeLineSavedRec, scores_std_dev) == 77);
static_assert(offsetof(TTimeLineSavedRec, last_segment_rate) == 81);
static_assert(offsetof(TTimeLineSavedRec, reserved85) == 85);

// One word's timeline: the saved record, then what it refers to (the period scores, the
// periods and the word).
struct TTimeLineDataRecApr2020
{
    TTimeLineSavedRec fixed{};
    std::vector<float> scores;
    std::vector<THitAndWordCountRec> periods;
    QString word;
};

// The peaks of a word's period scores: periods whose score exceeds mean + standard deviation.
struct TTimelinePeaks
{
    double sum = 0;  // the peak periods' scores
    int first = -1;  // the first peak period, -1 when none
    int last = -1;   // the last peak period
    int count = 0;   // peak periods
    int troughs = 0; // periods whose score is below mean - standard deviation
};

class TLXTimelineList;

// One word (or the overall row) of a timeline.
class TTimeLineEntry : public TLXBaseListObject
{
public:
    TTimeLineEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TTimeLineDataRecApr2020 data;
    // Computed with the scores (ComputeTimelinePeaks); not saved.
    TTimelinePeaks peaks;

    void ZeroTheDataRec() override;
    // The owning list's NumericalData of the cell.
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.word; }
    QStringView MainWordAsPointer() const override { return data.word; }
    QString GetAWordAsString(int /*row*/, int /*column*/) const override { return data.word; }
    std::int32_t MainWordFrequency() const override { return std::int32_t(data.fixed.total_hits); }
    // int32 n (the periods), the 105-byte record, the word, n x (hits, words), then a single
    // score per period. Lists of version 21 and below: n, the older 109-byte record (its first
    // 46 bytes are kept), the word and the periods; the scores are then computed. False when
    // n or the record's period count is negative, differs from the other or needs more bytes
    // than remain.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

    // The segments are up to five period indexes, read until the first negative one. Both set
    // the display state: not applicable (value NotApplicableValue) when the word has no hits,
    // fewer periods with a positive score or a lower overall rate than the settings ask for;
    // zero when the value is 0.
    // The hits of the segments' periods as a percentage of the word's hits, summed.
    virtual double PeriodHitsPercent(std::span<const std::int32_t> segments);
    // Hits per 1,000 words over the segments' periods; kept as the last segment rate.
    virtual double PeriodPer1000(std::span<const std::int32_t> segments);

private:
    const TLXTimelineList *timeline() const;
    bool segmentValuesApply() const;
};

// The timeline of a list's words: an overall row above one entry per word.
class TLXTimelineList : public TLXYoungerSister_W_Overall
{
public:
    // The settings come from the settings library; the sort is by word.
    TLXTimelineList(TLXBaseHolder *holder, TLXEldestSister *mainList, TLXEntryClass entryClass,
                    std::int32_t toolSignature, TLantrovexList listKind,
                    TGrid_alternatives gridAlternative = lxtimeline::ConcordanceGrid);
    ~TLXTimelineList() override;

    // The start of every period.
    TYearMonthDayArray truedatearr;
    // Julian days of the first period's start and of the last period's end.
    double earliest_valid = 0;
    double latest = 0;
    TYearMonthDay earliest_ymd;
    TYearMonthDay latest_ymd;
    std::unique_ptr<TTimeLineEntry> Overall_TimeLineEntry;
    TTimeLineDataRecApr2020 base_compare_data;
    std::int32_t last_period_chosen = -1;
    TTimelineOrPlotMainSortPreferencesRec timeline_data_sort{};
    // Runs when the settings change.
    std::function<void()> OnSettingsChanged;

    const TTimelineSettings &TimeLineSettings() const { return fTimeLine_Settings; }
    // Copies the settings when they differ and then fires OnSettingsChanged.
    void SetTimeLineSettings(const TTimelineSettings &settings);
    TTimelineSettings GetTimelineSettings() const { return fTimeLine_Settings; }
    TTimeLineDisplayBasis PeriodUnit() const;
    // What the last step 1 refused, for the caller to show: more periods than
    // MaxTimelinePeriods; empty when nothing was refused.
    QString RefusalMessage() const { return m_refusal; }

    // The computing steps, in this order (all yield; 1 and 4 stop when the panic state
    // reaches 2).
    // The periods from the earliest to the latest dated entry of the source. False, with no
    // periods, when no entry has a date or the range needs more than MaxTimelinePeriods
    // periods (RefusalMessage says so).
    [[nodiscard]] bool ComputingTimeline_1_SetupDates(const TLXBaseDataClass &source);
    // One entry per word; a word already present gets a fresh record.
    void ComputingTimeline_2_InitEntries(const QStringList &words);
    // The same with the words of the source's entries that may be added.
    void ComputingTimeline_2_InitEntries(const TLXBaseDataClass &wordList);
    // Each text's running words go to the period of its date, for every word and overall.
    void ComputingTimeline_3_AddWordCounts(const TLXBaseDataClass &texts);
    // Each source entry that may be added and has a date in a period adds a hit to the entry of
    // its search word (by text) and to the overall entry; one without a known word is skipped.
    virtual void ComputingTimeline_4_InsertTimeData(const TLXBaseDataClass &source);
    // Totals, dispersion and peaks of every entry and of the overall entry.
    void FinalCompute();

    // The period of a Julian date, or -1.
    int PeriodOfDate(double date) const;
    // Adds n hits to entry index at the date's period, and one to the overall entry.
    void AddHitsTo(int index, std::uint32_t n, double date);
    // The overall record.
    void SetOverallData(const TTimeLineDataRecApr2020 &rec);
    void ClearOverallData();
    // The record of a grid row (row 0 the overall row when there are several entries).
    TTimeLineDataRecApr2020 TimeLineData(int row) const;
    TTimeLineEntry *EntryOfRow(int row) const;
    TTimeLineEntry *TimeLineEntry(int i) const;
    // One line per period of the row (periods without hits only with withEmpty), each the
    // period's label (after its number as "%.2d " unless withoutNumbers) and, separated by
    // separator, the hits, their percentage of the row's hits, the period's words, their
    // percentage of the row's words and the hits per 1,000 words; first a line with the word
    // in capitals, its hits and words. Joined entries add their own lines.
    QStringList TimeLineDataAsStringList(int row, QChar separator, bool withEmpty,
                                         bool withoutNumbers) const;
    // The value that the timeline column sorts by (the choice of timeline_data_sort).
    double MainSortAlternatives(TTimeLineEntry &entry);
    void ComputeDispersion(TTimeLineEntry &entry) const;
    // Scores, main-peak breakdown, count of positive scores, their mean and standard deviation
    // and the peaks of the entry.
    void ComputeTimelinePeaks(TTimeLineEntry &entry) const;
    // The grid headings of the periods round their dates to the period.
    void SetTimesRounded(bool rounded) { m_timesRounded = rounded; }
    bool TimesRounded() const { return m_timesRounded; }
    // Empties the list, the periods and the overall row; the grid headings stay.
    void ClearButNotGridHeadings();
    // The five chosen segments.
    std::span<const std::int32_t> Segments() const { return timeline_data_sort.segments; }
    // The labels of the periods.
    QStringList TimeLineDataDateHeaders() const override;
    // The timeline column's heading: "%s (%d) (%s)" with the column's name, the number of
    // periods and the span of their labels; "%s (%s)" with the one period's label; the name
    // alone without periods. The grid takes it once the periods are known.
    QString TimelineColumnHeading() const;
    int GetPlotOrTimelineColumnNumber() const;
    void SetTimelineFocussedSegment(std::int32_t segment);

    // Overrides of the list base.
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    void DoASort(int column, int from, int to) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
    QStringList SearchWordsAsStringlist() const override;
    // The base list, the overall entry, then the 48 settings bytes; the version is raised to
    // at least 23.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void Clear() override;

private:
    // The entry's record with its totals, maxima and rate.
    void computeTotals(TTimeLineEntry &entry) const;
    void newPeriodsOf(TTimeLineDataRecApr2020 &rec) const;
    // Period starts as Julian days, for PeriodOfDate.
    void rebuildPeriodDays();
    bool periodsFrom(double first, double last);
    double sortValue(const TTimeLineEntry &entry, int level) const;
    // Puts TimelineColumnHeading on the grid's timeline column.
    void showTimelineColumnHeading();

    TTimelineSettings fTimeLine_Settings{};
    std::vector<std::int64_t> m_periodDays;
    std::int64_t m_lastDay = 0;
    QHash<QString, int> m_entryOfWord;
    QString m_refusal;
    bool m_timesRounded = true;
    std::array<double, 3> m_baseValue{};
    std::array<std::uint8_t, 3> m_sortKind{};
};

// Makes the entries of a timeline list.
TLXEntryClass TimeLineEntryClass();
