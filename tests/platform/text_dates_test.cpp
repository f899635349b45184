/*
 * Checks the conversions between QDateTime and day counts or Julian dates, and the reading of
 * dates typed by a user. The conversions are tried in both directions on times at noon, where a
 * half day or a whole Julian number makes the origin of the count visible. The parser is run over
 * a table of accepted and refused texts.
 */
#include "platform/text/dates.h"

#include <gtest/gtest.h>

namespace {

TEST(Dates, DaysAndJulianDates)
{
    // Noon on 31 December 1899 is 1.5, so day 0 begins at midnight on 30 December 1899.
    const QDateTime noon(QDate(1899, 12, 31), QTime(12, 0));
    EXPECT_DOUBLE_EQ(lx::DateTimeToDays(noon), 1.5);
    EXPECT_EQ(lx::DaysToDateTime(1.5), noon);
    // An invalid time also gives 0, so the number alone does not tell it from the origin.
    EXPECT_DOUBLE_EQ(lx::DateTimeToDays(QDateTime()), 0);
    // 1 January 2000, 12:00 is Julian date 2451545.
    const QDateTime j2000(QDate(2000, 1, 1), QTime(12, 0));
    EXPECT_DOUBLE_EQ(lx::DateTimeToJulianAddingConst(j2000), 2451545.0);
    EXPECT_EQ(lx::JulianToDateTimeRemovingConst(2451545.0), j2000);
    EXPECT_EQ(lx::JulianToStringRemovingConst(2451545.0), QStringLiteral("01/01/2000"));
    EXPECT_TRUE(lx::JulianToStringRemovingConst(0).isEmpty());
}

TEST(Dates, UserTypedDates)
{
    struct Row
    {
        const char16_t *text;
        QDateTime when; // invalid: refused
    };
    // The day comes before the month unless the year leads, a two-digit 07 is 2007, and a lone
    // year means its first of January. Impossible days and hours are refused, not carried over.
    const Row rows[] = {
        {u"25/12/1998", QDateTime(QDate(1998, 12, 25), QTime(0, 0))},
        {u"5.3.07", QDateTime(QDate(2007, 3, 5), QTime(0, 0))},
        {u"1998-12-25 14:30", QDateTime(QDate(1998, 12, 25), QTime(14, 30))},
        {u" 25/12/1998 08:05:09 ", QDateTime(QDate(1998, 12, 25), QTime(8, 5, 9))},
        {u"1850", QDateTime(QDate(1850, 1, 1), QTime(0, 0))},
        {u"31/02/1998", QDateTime()},
        {u"25/12/1998 25:00", QDateTime()},
        {u"yesterday", QDateTime()},
        {u"", QDateTime()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        // New for each row, so a refused text must leave it invalid and no earlier result can show
        // through.
        QDateTime got;
        EXPECT_EQ(lx::UserStrDateAndTimeParsed(QString::fromUtf16(row.text), got),
                  row.when.isValid());
        EXPECT_EQ(got, row.when);
    }
}

} // namespace
