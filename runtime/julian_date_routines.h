#pragma once

// The calendar of timelines: texts carry dates as Julian day numbers (0: no date), a timeline
// groups them into consecutive periods of one unit, and each period of a word keeps its hits
// and the running words of its texts.
//
// The rules, in one place:
// - A date is the day of its Julian day number: floor(d + 0.5), so that a whole day number
//   (QDate::toJulianDay) and a date-time's Julian date (noon-based, DateTimeToJulianAddingConst)
//   give the same day. Days are proleptic Gregorian; there is no year 0 (1 BC is year -1).
// - A period starts on the first day of its unit: 1 January of its year, the first of its
//   month, the Monday of its week, the day itself, 1 January of a year divisible by 10 (a
//   decade) or by 100 (a century) on the astronomical count, where 1 BC is year 0 (so one
//   decade runs from 1 BC to AD 9). A period ends on the day before the next period's start.
// - A date belongs to the one period that holds it, from its start to its end, both included.
// - A period's score is its hits per 1,000 of its running words; 0 when it has no words.
// - The main-peak breakdown is 8 bytes: int32 the index of the period with the highest score
//   (the first of equal ones; -1 when no score is above 0) and single that score as a
//   percentage of the sum of all scores (0 when there is no peak).

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The period unit of a timeline (byte 0 of the timeline settings and of a timeline record).
// Other values are taken as years.
enum TTimeLineDisplayBasis : std::uint8_t {
    tlYears = 0,
    tlMonths = 1,
    tlWeeks = 2,
    tlDays = 3,
    tlDecades = 4,
    tlCenturies = 5,
};

struct TYearMonthDay
{
    int year = 0; // 0: no date
    int month = 0;
    int day = 0;
    bool operator==(const TYearMonthDay &) const = default;
};
using TYearMonthDayArray = std::vector<TYearMonthDay>;

// A timeline has at most this many periods; a range that needs more is refused.
inline constexpr int MaxTimelinePeriods = 100000;

// The day of a Julian day number (the rule above); an empty date for 0 or a value outside the
// calendar's range.
TYearMonthDay TrueDateOfDate(double julian);
// The Julian day number of a date; 0 for an empty or impossible date.
std::int64_t JulianDayOfYMD(const TYearMonthDay &ymd);
// The start of the period of the unit that holds the date.
TYearMonthDay RoundedDownYMD(TTimeLineDisplayBasis unit, const TYearMonthDay &ymd);
// The start of the period after the one that holds the date.
TYearMonthDay IncrementedYMD(TTimeLineDisplayBasis unit, const TYearMonthDay &ymd);
// The first day (atEnd false) or the last day (atEnd true) of the period that holds the day.
std::int64_t EdgeOfPeriod(TTimeLineDisplayBasis unit, std::int64_t julianDay, bool atEnd);
// The starts of the periods from the one holding the first day to the one holding the last.
// False, with out empty, when the days are in reverse order, either has no date or more than
// MaxTimelinePeriods periods would be needed.
[[nodiscard]] bool ComputedAllPeriodsTrue(TTimeLineDisplayBasis unit, std::int64_t firstDay,
                                          std::int64_t lastDay, TYearMonthDayArray &out);
// The index of the period that holds the day, by halves over the periods' first days (in
// ascending order) and the last period's end; -1 when no period holds it.
int PeriodOfDay(std::span<const std::int64_t> periodStarts, std::int64_t lastDay, std::int64_t day);
// The label of a period: its year ("2024", "-44"), year and month ("2024-03"), day
// ("2024-03-18", also for a week, by its Monday), decade ("1990s") or century ("1900s").
// Without rounding, a period of more than one day shows its first and last day.
QString PeriodLabel(TTimeLineDisplayBasis unit, const TYearMonthDay &start, bool rounded);

// One period of a word: its hits and the running words of its texts.
struct THitAndWordCountRec
{
    std::uint32_t hits = 0;
    std::uint32_t words = 0;
};

// The score of every period (the rule above).
std::vector<float> PeriodHitWordCountScores(std::span<const THitAndWordCountRec> periods);
// The main-peak breakdown of the scores (the rule above).
std::array<std::uint8_t, 8> MainPeakBreakdown(std::span<const float> scores);
