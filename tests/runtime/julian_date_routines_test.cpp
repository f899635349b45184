/*
 * Checks the calendar arithmetic behind timelines, then the scores and the mean and deviation
 * computed from numbers. Dates become Julian day numbers, periods are found as a start and the
 * next start, and a period's last day is the day before that next start. The tests lean on this
 * relation from several sides, and Qt's own day numbers serve as an outside reference. Years have
 * no 0, so -1 is followed by 1, which the decade rows and the year row before AD 1 depend on.
 */
#include "runtime/julian_date_routines.h"
#include "runtime/stats/maths_routines.h"

#include <QDate>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace julian_dates_test {

// The date must be valid for Qt, which has no year 0 either.
std::int64_t jd(int y, int m, int d)
{
    return QDate(y, m, d).toJulianDay();
}

struct PeriodCase
{
    const char *name;
    TTimeLineDisplayBasis unit;
    TYearMonthDay date;
    TYearMonthDay start; // of its period
    TYearMonthDay next;  // the next period's start
};

// 17 March 2024 is a Sunday, so its week began on Monday the 11th. For 44 BC the astronomical year
// is -43, which rounds down to -50, that is 51 BC; the next decade starts at -40, that is 41 BC.
// Rounding towards zero would give the wrong decade for such years.
const PeriodCase kPeriodCases[] = {
    {"year", tlYears, {2024, 7, 9}, {2024, 1, 1}, {2025, 1, 1}},
    {"year_before_1", tlYears, {-1, 5, 5}, {-1, 1, 1}, {1, 1, 1}},
    {"month_december", tlMonths, {2023, 12, 31}, {2023, 12, 1}, {2024, 1, 1}},
    {"week_from_monday", tlWeeks, {2024, 3, 17}, {2024, 3, 11}, {2024, 3, 18}},
    {"day", tlDays, {2024, 2, 29}, {2024, 2, 29}, {2024, 3, 1}},
    {"decade", tlDecades, {1999, 12, 31}, {1990, 1, 1}, {2000, 1, 1}},
    // 1 BC is year 0 of the astronomical count: one decade runs from 1 BC to AD 9.
    {"decade_over_year_0", tlDecades, {5, 1, 1}, {-1, 1, 1}, {10, 1, 1}},
    {"decade_bc", tlDecades, {-44, 3, 15}, {-51, 1, 1}, {-41, 1, 1}},
    {"century", tlCenturies, {1900, 1, 1}, {1900, 1, 1}, {2000, 1, 1}},
};

class PeriodEdges : public testing::TestWithParam<PeriodCase>
{
};

TEST_P(PeriodEdges, StartAndNextStart)
{
    const PeriodCase &c = GetParam();
    EXPECT_EQ(RoundedDownYMD(c.unit, c.date), c.start);
    EXPECT_EQ(IncrementedYMD(c.unit, c.date), c.next);
    const std::int64_t day = JulianDayOfYMD(c.date);
    // The flag chooses the edge: false gives the first day of the period, true its last day, which
    // still belongs to it.
    EXPECT_EQ(EdgeOfPeriod(c.unit, day, false), JulianDayOfYMD(c.start));
    EXPECT_EQ(EdgeOfPeriod(c.unit, day, true), JulianDayOfYMD(c.next) - 1);
}

INSTANTIATE_TEST_SUITE_P(Calendar, PeriodEdges, testing::ValuesIn(kPeriodCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Calendar, DayOfAJulianNumberOrDate)
{
    // A whole day number and a noon-based Julian date of the same day's midnight agree.
    EXPECT_EQ(TrueDateOfDate(double(jd(2000, 1, 1))), (TYearMonthDay{2000, 1, 1}));
    EXPECT_EQ(TrueDateOfDate(double(jd(2000, 1, 1)) - 0.5), (TYearMonthDay{2000, 1, 1}));
    // A zero and a NaN both give the default date, so callers can test for that one value.
    EXPECT_EQ(TrueDateOfDate(0), TYearMonthDay{});
    EXPECT_EQ(TrueDateOfDate(std::nan("")), TYearMonthDay{});
}

TEST(Calendar, PeriodsFromFirstToLastAndTheirLimit)
{
    TYearMonthDayArray periods;
    // Both ends are rounded to their periods, so June 2019 to February 2021 gives three whole
    // years from 1 January 2019.
    ASSERT_TRUE(ComputedAllPeriodsTrue(tlYears, jd(2019, 6, 1), jd(2021, 2, 1), periods));
    EXPECT_EQ(periods, (TYearMonthDayArray{{2019, 1, 1}, {2020, 1, 1}, {2021, 1, 1}}));
    // In reverse order there are none.
    EXPECT_FALSE(ComputedAllPeriodsTrue(tlYears, jd(2021, 1, 1), jd(2019, 1, 1), periods));
    // The array held three years from the call before, so a refusal must also empty it.
    EXPECT_TRUE(periods.empty());
    // AD 1 to 2024 by days needs about 740,000 periods: refused.
    EXPECT_FALSE(ComputedAllPeriodsTrue(tlDays, jd(1, 1, 1), jd(2024, 1, 1), periods));
    EXPECT_TRUE(periods.empty());
    // Both end days count, hence the - 1: this range has exactly the largest permitted number of
    // periods and must still be accepted.
    ASSERT_TRUE(ComputedAllPeriodsTrue(tlDays, jd(2024, 1, 1),
                                       jd(2024, 1, 1) + MaxTimelinePeriods - 1, periods));
    EXPECT_EQ(int(periods.size()), MaxTimelinePeriods);
}

// PeriodOfDay by halves agrees with a walk over the periods, on every day around them.
TEST(Calendar, PeriodOfDayAgreesWithAWalk)
{
    for (TTimeLineDisplayBasis unit : {tlYears, tlMonths, tlWeeks, tlDays, tlDecades}) {
        TYearMonthDayArray periods;
        const std::int64_t first = jd(1995, 3, 3), last = jd(1998, 2, 10);
        // Days use a range of 41 days, which keeps the walk short, as it visits every period for
        // every day.
        ASSERT_TRUE(
            ComputedAllPeriodsTrue(unit, first, unit == tlDays ? first + 40 : last, periods));
        std::vector<std::int64_t> starts;
        for (const TYearMonthDay &p : periods)
            starts.push_back(JulianDayOfYMD(p));
        // The starts alone do not tell where the last period stops, so its last day is worked out
        // from the following start and passed along.
        const std::int64_t end = JulianDayOfYMD(IncrementedYMD(unit, periods.back())) - 1;
        // Three days on either side lie outside all periods, where both methods must answer -1.
        for (std::int64_t day = starts.front() - 3; day <= end + 3; ++day) {
            int walked = -1;
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const std::int64_t periodEnd = i + 1 < starts.size() ? starts[i + 1] - 1 : end;
                if (day >= starts[i] && day <= periodEnd)
                    walked = int(i);
            }
            ASSERT_EQ(PeriodOfDay(starts, end, day), walked) << int(unit) << " " << day;
        }
    }
}

TEST(Calendar, Labels)
{
    // The flag asks for the short label. Without it a year shows its first and last day, while a
    // single day shows one date because its two ends are the same.
    EXPECT_EQ(PeriodLabel(tlYears, {2024, 1, 1}, true), QStringLiteral("2024"));
    EXPECT_EQ(PeriodLabel(tlYears, {2024, 1, 1}, false), QStringLiteral("2024-01-01 - 2024-12-31"));
    EXPECT_EQ(PeriodLabel(tlMonths, {-44, 3, 1}, true), QStringLiteral("-44-03"));
    EXPECT_EQ(PeriodLabel(tlDays, {2024, 3, 18}, false), QStringLiteral("2024-03-18"));
    EXPECT_EQ(PeriodLabel(tlDecades, {1990, 1, 1}, true), QStringLiteral("1990s"));
}

TEST(TimelineScores, PerThousandWordsAndMainPeak)
{
    // The score is hits x 1000 / words: 2 in 1000 gives 2 and 4 in 500 gives 8. A period without
    // words scores 0 even with 3 hits, which avoids a division by zero.
    const std::vector<THitAndWordCountRec> periods{{2, 1000}, {0, 0}, {3, 0}, {4, 500}};
    const std::vector<float> scores = PeriodHitWordCountScores(periods);
    EXPECT_EQ(scores, (std::vector<float>{2.0f, 0.0f, 0.0f, 8.0f}));
    // Bytes 0 to 3 hold the index of the highest score and bytes 4 to 7 its share of the sum as a
    // float: 8 / (2 + 0 + 0 + 8) = 80 percent. They are copied out because a byte array need not
    // be aligned for either type.
    const std::array<std::uint8_t, 8> b = MainPeakBreakdown(scores);
    std::int32_t index = 0;
    float share = 0;
    std::memcpy(&index, b.data(), 4);
    std::memcpy(&share, b.data() + 4, 4);
    EXPECT_EQ(index, 3);
    EXPECT_FLOAT_EQ(share, 80.0f);
    std::memcpy(&index, MainPeakBreakdown(std::vector<float>{0, 0}).data(), 4);
    // When all scores are 0 there is no peak, and the index is -1.
    EXPECT_EQ(index, -1);
}

TEST(MeanAndStdDev, SampleDeviationAndOneValue)
{
    EXPECT_EQ(MeanAndStdDev({}).mean, 0.0);
    const std::vector<double> one{5};
    EXPECT_EQ(MeanAndStdDev(one).mean, 5.0);
    // One value leaves n - 1 = 0 as the divisor, so the deviation is given as 0.
    EXPECT_EQ(MeanAndStdDev(one).std_dev, 0.0);
    const std::vector<double> four{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(MeanAndStdDev(four).mean, 2.5);
    // The squared distances from 2.5 add up to 2.25 + 0.25 + 0.25 + 2.25 = 5 and are divided by n
    // - 1 = 3, the sample form.
    EXPECT_DOUBLE_EQ(MeanAndStdDev(four).std_dev, std::sqrt(5.0 / 3.0));
}

} // namespace julian_dates_test
