/*
 * Checks lx::ParseUserDate against a table of texts and formats, each row becoming a named test.
 * INSTANTIATE_TEST_SUITE_P feeds the rows to the one test body, so a new case needs just a new
 * row. Accepted rows compare all five date and time fields; refused rows end after checking the
 * year.
 */
#include "runtime/user_dates.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct DateRow
{
    const char *name;
    const char16_t *text;
    const char16_t *format;
    bool ok;
    int year, month, day, hour, minute;
};

// In these rows mm means the month until an hour has been read and minutes after it, while nn
// means minutes. A single d or m takes one or two digits, so "7/5/2019" is 7 May. Two-digit 19
// becomes 2019, and a format without a year is refused.
const DateRow kDateRows[] = {
    {"underscores", u"2019_05_17", u"yyyy_mm_dd", true, 2019, 5, 17, 0, 0},
    {"packed", u"20190517", u"yyyymmdd", true, 2019, 5, 17, 0, 0},
    {"upper_case_format", u"17.05.2019", u"DD.MM.YYYY", true, 2019, 5, 17, 0, 0},
    {"two_digit_year", u"190517", u"yymmdd", true, 2019, 5, 17, 0, 0},
    {"with_time_mm_after_hour_is_minutes", u"2019-05-17 10:35", u"yyyy-mm-dd hh:mm", true, 2019, 5,
     17, 10, 35},
    {"nn_minutes", u"20190517_1035", u"yyyymmdd_hhnn", true, 2019, 5, 17, 10, 35},
    {"single_letters_take_one_or_two", u"7/5/2019", u"d/m/yyyy", true, 2019, 5, 7, 0, 0},
    {"month_13", u"2019_13_17", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"april_31", u"2019_04_31", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"hour_24", u"20190517_2400", u"yyyymmdd_hhnn", false, 0, 0, 0, 0, 0},
    {"separator_differs", u"2019-05-17", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"text_too_short", u"2019_05_1", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"text_too_long", u"2019_05_171", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"letters_for_digits", u"2019_ab_17", u"yyyy_mm_dd", false, 0, 0, 0, 0, 0},
    {"no_year_in_format", u"05_17", u"mm_dd", false, 0, 0, 0, 0, 0},
};

class UserDateRows : public ::testing::TestWithParam<DateRow>
{
};

TEST_P(UserDateRows, Parses)
{
    const DateRow &row = GetParam();
    lx::UserDate d;
    ASSERT_EQ(lx::ParseUserDate(QString::fromUtf16(row.text), QString::fromUtf16(row.format), d),
              row.ok);
    if (!row.ok) {
        // A refused text must leave no half-read year behind, as in "month_13", where 2019 comes
        // before the bad month.
        EXPECT_EQ(d.year, 0);
        return;
    }
    EXPECT_EQ(d.year, row.year);
    EXPECT_EQ(d.month, row.month);
    EXPECT_EQ(d.day, row.day);
    EXPECT_EQ(d.hour, row.hour);
    EXPECT_EQ(d.minute, row.minute);
}

INSTANTIATE_TEST_SUITE_P(Formats, UserDateRows, ::testing::ValuesIn(kDateRows),
                         [](const ::testing::TestParamInfo<DateRow> &row) {
                             // The row name becomes part of the test name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

} // namespace
