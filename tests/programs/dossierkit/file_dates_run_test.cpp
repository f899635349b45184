/*
 * Checks how a date is read out of a file name with a mask, and how counts of dated files become
 * report lines. A table of rows drives the mask cases through ParseDateFromFileName.
 * StoreDateDigits is called directly for its limits, and CountLines gets hand-made maps. The tests
 * share no state.
 */
#include "programs/dossierkit/file_dates_run.h"

#include <gtest/gtest.h>
#include <string>

using dossierkit::FileDatesRun;
using dossierkit::ParseDateFromFileName;
using dossierkit::TFoundDate;

namespace {

struct DateRow
{
    const char *name;
    const char16_t *mask;
    const char16_t *file;
    // Prefix for a two-digit year: 0 gives 18xx, 1 gives 19xx, 2 gives 20xx, and -1 falls back to
    // 20xx. With four-digit years it changes nothing.
    int century; // item index of "Century if two characters", -1 for none
    int year, month, day;
};

// The year that means "no date found".
constexpr int kNo = -4001;

// Missing parts are filled with the middle of the period: a year alone gives 15 July, a year and
// month give day 15. An impossible date such as 31 April loses its year too, instead of being
// moved to a near day.
const DateRow kDateRows[] = {
    {"eight_digits", u"YYYYMMDD", u"/t/20190517.txt", 2, 2019, 5, 17},
    {"lower_case_mask", u"yyyymmdd", u"20190517.txt", 2, 2019, 5, 17},
    {"aligned_21st", u"*YYMMDD", u"report_190517_final.txt", 2, 2019, 5, 17},
    {"aligned_20th", u"*YYMMDD", u"report_190517_final.txt", 1, 1919, 5, 17},
    {"aligned_19th", u"*YYMMDD", u"report_190517_final.txt", 0, 1819, 5, 17},
    {"no_century_chosen_is_21st", u"*YYMMDD", u"report_190517_final.txt", -1, 2019, 5, 17},
    {"year_only_mid_year", u"YYYY", u"1998 minutes.doc", 2, 1998, 7, 15},
    {"separators_keep_the_field", u"YYYY_MM_DD", u"2019_05_17.txt", 2, 2019, 5, 17},
    {"no_number_in_name", u"YYYY_MM_DD", u"notes.txt", 2, kNo, -1, -1},
    {"number_only_in_extension", u"YYYY", u"notes.2019", 2, kNo, -1, -1},
    {"empty_mask", u"", u"20190517.txt", 2, kNo, -1, -1},
    {"month_13_is_no_date", u"YYYYMMDD", u"20191317.txt", 2, kNo, -1, -1},
    {"april_31_is_no_date", u"YYYYMMDD", u"20190431.txt", 2, kNo, -1, -1},
    {"mask_longer_than_name", u"YYYYMMDDxxxxxx", u"201905.txt", 2, 2019, 5, 15},
    {"day_first", u"DDMMYYYY", u"17052019", 2, 2019, 5, 17},
    {"month_without_year_is_no_date", u"xxMM", u"ab05", 2, kNo, 5, -1},
    {"folder_digits_ignored", u"*YYYY", u"/2001/notes 1999.txt", 2, 1999, 7, 15},
};

class ParseDateRows : public ::testing::TestWithParam<DateRow>
{
};

TEST_P(ParseDateRows, ReadsTheDateOfTheName)
{
    const DateRow &row = GetParam();
    const TFoundDate d = ParseDateFromFileName(QString::fromUtf16(row.mask),
                                               QString::fromUtf16(row.file), row.century);
    EXPECT_EQ(d.year, row.year);
    // Without a year the month and day carry no promise, so the values in those rows are not
    // compared.
    if (row.year != kNo) {
        EXPECT_EQ(d.month, row.month);
        EXPECT_EQ(d.day, row.day);
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, ParseDateRows, ::testing::ValuesIn(kDateRows),
                         [](const ::testing::TestParamInfo<DateRow> &row) {
                             return std::string(row.param.name);
                         });

TEST(StoreDateDigits, NumbersOnlyAndAlwaysEmptied)
{
    TFoundDate d;
    QString digits = QStringLiteral("99999999999999");
    // Fourteen nines do not fit an int: the year stays at -4001, yet the digits are still emptied.
    dossierkit::StoreDateDigits(u'Y', digits, d, 2);
    EXPECT_EQ(d.year, -4001);
    EXPECT_TRUE(digits.isEmpty());
    digits = QStringLiteral("7");
    // One digit is also completed by the century: 1900 + 7.
    dossierkit::StoreDateDigits(u'Y', digits, d, 1);
    EXPECT_EQ(d.year, 1907);
    digits = QStringLiteral("12");
    dossierkit::StoreDateDigits(u'D', digits, d, 1);
    EXPECT_EQ(d.day, 12);
}

TEST(FileDatesCountLines, GapsOfMoreThanFourDaysAboveTheCounts)
{
    // Keys start with the year and are zero-padded, so the map's text order is time order. Only 5
    // to 14 January, 9 days, is a gap; 1 to 5 January is not.
    const QMap<QString, int> counts{{QStringLiteral("2020 01 01 09:00"), 2},
                                    {QStringLiteral("2020 01 01 10:00"), 1},
                                    {QStringLiteral("2020 01 05 09:00"), 1},
                                    {QStringLiteral("2020 01 14 09:00"), 3}};
    const QStringList expected{
        QStringLiteral("GAPS"),
        QStringLiteral("9 days between 2020 01 05 09:00 and 2020 01 14 09:00"),
        QString(),
        QStringLiteral("2020 01 01 09:00\t(2)"),
        QStringLiteral("2020 01 01 10:00\t(1)"),
        QStringLiteral("2020 01 05 09:00\t(1)"),
        QStringLiteral("2020 01 14 09:00\t(3)")};
    EXPECT_EQ(FileDatesRun::CountLines(counts), expected);

    // These are 4 days and 14 hours apart, which still counts as 4 days. With no gap there is no
    // heading and no blank line, just the two counts.
    const QMap<QString, int> close{{QStringLiteral("2020 01 01 09:00"), 1},
                                   {QStringLiteral("2020 01 05 23:00"), 1}};
    EXPECT_EQ(FileDatesRun::CountLines(close).size(), 2);
}

} // namespace
