/*
 * Converts between Julian day numbers and calendar dates, and cuts a range of days into periods of
 * one unit. RoundedDownYMD finds the start of a period and IncrementedYMD builds on it to find the
 * next start; the edges, the full list of periods and the unrounded labels all come from these
 * two. An empty date (year 0) or day number 0 stands for "no date" and is passed along from step
 * to step, so callers test for it instead of catching errors. The scores and the peak are worked
 * out separately from plain counts.
 */
#include "runtime/julian_date_routines.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Years below and above these are outside every timeline (QDate's range is far wider).
constexpr int kFirstYear = -100000;
constexpr int kLastYear = 100000;

// Rounds towards minus infinity, where plain division would round towards zero and put years on
// both sides of 0 in one block: floorDiv(-1, 10) is -1, not 0. b must be positive.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Years count 1, 2, ... and -1 (1 BC), -2, ...; on the astronomical count 1 BC is year 0, so
// that blocks of years are plain multiples there.
int astronomical(int year)
{
    return year < 0 ? year + 1 : year;
}

// Undoes astronomical(): 0 becomes -1 and -50 becomes -51, so year 0 never comes out.
int fromAstronomical(int year)
{
    return year <= 0 ? year - 1 : year;
}

// The first year of the block of span years that holds year.
int blockStartYear(int year, int span)
{
    return fromAstronomical(floorDiv(astronomical(year), span) * span);
}

// Year -44 is -43 on the astronomical count, in the decade block from -50, so its block starts in
// year -51 and the next one in -41. With a span of 1 the year after -1 is 1.
int nextBlockYear(int year, int span)
{
    return fromAstronomical(floorDiv(astronomical(year), span) * span + span);
}

QDate toQDate(const TYearMonthDay &ymd)
{
    return ymd.year == 0 ? QDate() : QDate(ymd.year, ymd.month, ymd.day);
}

// Every date that comes back from QDate passes this range check, which turns one outside the
// limits into the empty date.
TYearMonthDay fromQDate(const QDate &d)
{
    if (!d.isValid() || d.year() < kFirstYear || d.year() > kLastYear)
        return {};
    return TYearMonthDay{d.year(), d.month(), d.day()};
}

QString yearText(int year)
{
    return QString::number(year);
}

QString dayText(const TYearMonthDay &d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(yearText(d.year))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

} // namespace

// Adding a half before the floor joins both kinds of number: 2451544.5 (midnight), 2451545 and
// 2451545.4 all give 1 January 2000. The size limit also keeps the cast to a 64-bit integer
// defined.
TYearMonthDay TrueDateOfDate(double julian)
{
    if (julian == 0 || !std::isfinite(julian) || std::fabs(julian) > 1e9)
        return {};
    return fromQDate(QDate::fromJulianDay(qint64(std::floor(julian + 0.5))));
}

std::int64_t JulianDayOfYMD(const TYearMonthDay &ymd)
{
    const QDate d = toQDate(ymd);
    return d.isValid() ? d.toJulianDay() : 0;
}

TYearMonthDay RoundedDownYMD(TTimeLineDisplayBasis unit, const TYearMonthDay &ymd)
{
    const QDate d = toQDate(ymd);
    if (!d.isValid())
        return {};
    switch (unit) {
    case tlMonths:
        return {ymd.year, ymd.month, 1};
    case tlWeeks:
        // dayOfWeek() is 1 for Monday, so Wednesday 2024-03-20 goes back two days to 2024-03-18.
        return fromQDate(d.addDays(1 - d.dayOfWeek()));
    case tlDays:
        return ymd;
    case tlDecades:
        return {blockStartYear(ymd.year, 10), 1, 1};
    case tlCenturies:
        return {blockStartYear(ymd.year, 100), 1, 1};
    case tlYears:
    default:
        return {ymd.year, 1, 1};
    }
}

TYearMonthDay IncrementedYMD(TTimeLineDisplayBasis unit, const TYearMonthDay &ymd)
{
    // Stepping from the period's start keeps the result a start too: 2024-01-31 first becomes
    // 2024-01-01, then 2024-02-01.
    const TYearMonthDay start = RoundedDownYMD(unit, ymd);
    const QDate d = toQDate(start);
    if (!d.isValid())
        return {};
    switch (unit) {
    case tlMonths:
        return fromQDate(d.addMonths(1));
    case tlWeeks:
        return fromQDate(d.addDays(7));
    case tlDays:
        return fromQDate(d.addDays(1));
    case tlDecades:
        return {nextBlockYear(start.year, 10), 1, 1};
    case tlCenturies:
        return {nextBlockYear(start.year, 100), 1, 1};
    case tlYears:
    default:
        return {nextBlockYear(start.year, 1), 1, 1};
    }
}

std::int64_t EdgeOfPeriod(TTimeLineDisplayBasis unit, std::int64_t julianDay, bool atEnd)
{
    const TYearMonthDay ymd = fromQDate(QDate::fromJulianDay(julianDay));
    if (atEnd) {
        // The end is the day before the next start, so month lengths and leap years need no code
        // here: for 10 February 2024 the next start is 1 March and the end is 29 February.
        const std::int64_t next = JulianDayOfYMD(IncrementedYMD(unit, ymd));
        return next != 0 ? next - 1 : 0;
    }
    return JulianDayOfYMD(RoundedDownYMD(unit, ymd));
}

bool ComputedAllPeriodsTrue(TTimeLineDisplayBasis unit, std::int64_t firstDay, std::int64_t lastDay,
                            TYearMonthDayArray &out)
{
    out.clear();
    if (firstDay > lastDay)
        return false;
    // The first period may start before firstDay, since it is the whole period around that day.
    TYearMonthDay at = RoundedDownYMD(unit, fromQDate(QDate::fromJulianDay(firstDay)));
    const TYearMonthDay last = fromQDate(QDate::fromJulianDay(lastDay));
    if (at.year == 0 || last.year == 0)
        return false;
    while (JulianDayOfYMD(at) <= lastDay) {
        // Tested before adding, so exactly MaxTimelinePeriods periods still pass and one more
        // empties the list.
        if (int(out.size()) >= MaxTimelinePeriods) {
            out.clear();
            return false;
        }
        out.push_back(at);
        at = IncrementedYMD(unit, at);
        // Past the calendar's last year there is no next period. An empty date counts as day 0,
        // which is not after an ordinary lastDay, so without this test the loop would go on adding
        // empty dates.
        if (at.year == 0)
            break;
    }
    return !out.empty();
}

int PeriodOfDay(std::span<const std::int64_t> periodStarts, std::int64_t lastDay, std::int64_t day)
{
    if (periodStarts.empty() || day < periodStarts.front() || day > lastDay)
        return -1;
    // The last period whose start is not after the day.
    const auto it = std::upper_bound(periodStarts.begin(), periodStarts.end(), day);
    // With starts 10, 20 and 30, day 20 finds the start 30 at index 2 and gives 1. The check above
    // has ruled out days before the first start, so the result is not negative here.
    return int(it - periodStarts.begin()) - 1;
}

QString PeriodLabel(TTimeLineDisplayBasis unit, const TYearMonthDay &start, bool rounded)
{
    if (start.year == 0)
        return {};
    QString label;
    switch (unit) {
    case tlMonths:
        label = QStringLiteral("%1-%2")
                    .arg(yearText(start.year))
                    .arg(start.month, 2, 10, QLatin1Char('0'));
        break;
    case tlWeeks:
    case tlDays:
        label = dayText(start);
        break;
    case tlDecades:
    case tlCenturies:
        label = yearText(start.year) + u's';
        break;
    case tlYears:
    default:
        label = yearText(start.year);
        break;
    }
    // A single day has no range to show, so it keeps its plain label either way.
    if (rounded || unit == tlDays)
        return label;
    const QDate end = toQDate(IncrementedYMD(unit, start)).addDays(-1);
    return dayText(start) + QStringLiteral(" - ") + dayText(fromQDate(end));
}

std::vector<float> PeriodHitWordCountScores(std::span<const THitAndWordCountRec> periods)
{
    std::vector<float> scores;
    scores.reserve(periods.size());
    // 3 hits in 1,500 words score 2. The test for words avoids a division by zero.
    for (const THitAndWordCountRec &p : periods)
        scores.push_back(p.words > 0 ? float(double(p.hits) * 1000.0 / double(p.words)) : 0.0f);
    return scores;
}

std::array<std::uint8_t, 8> MainPeakBreakdown(std::span<const float> scores)
{
    std::int32_t peak = -1;
    double sum = 0;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] > 0)
            sum += scores[i];
        // The strict comparison keeps the first of equal peaks. Scores of 2, 6, 0 and 2 give index
        // 1 and a share of 60.
        if (scores[i] > 0 && (peak < 0 || scores[i] > scores[std::size_t(peak)]))
            peak = std::int32_t(i);
    }
    // A peak exists only if some score was above 0, so sum is not 0 when it divides.
    const float share = peak >= 0 ? float(double(scores[std::size_t(peak)]) * 100.0 / sum) : 0.0f;
    std::array<std::uint8_t, 8> out{};
    std::memcpy(out.data(), &peak, 4);
    std::memcpy(out.data() + 4, &share, 4);
    return out;
}
