/*
 * Pins the text that placeholder patterns, date patterns and resource ids turn into. Two tables
 * hold one rule per row, and their tests only convert the row's UTF-16 texts, make the call and
 * compare. A placeholder that cannot be filled is expected to stay visible in the result instead
 * of raising an error, and an unknown resource id likewise comes back as its own text.
 */
#include "platform/resources/resources.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct FormatCase
{
    const char *name;
    // An index picks an argument and later placeholders go on from there: "%1:s %s" with a, b, c
    // gives "b c". A star takes its number from the arguments before the value, so "%*d" with 5
    // and 42 pads 42 to five places.
    const char16_t *pattern;
    // An argument of the wrong kind leaves the placeholder as text but is still used up: "%d %s"
    // with x and y gives "%d y". An unknown type letter uses up none, and surplus arguments are
    // ignored.
    std::vector<lx::FormatArg> args;
    const char16_t *expected;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// For integers the precision is the least number of digits and the width then pads with spaces:
// "%5.3d" turns 7 into 007 and then into "  007". Halves round away from zero, judged on the
// stored binary value: 0.125 is exact and gives 0.13, while 2.675 is stored slightly below the
// half and gives 2.67. In scientific form the precision counts all digits of the mantissa, so
// "%.3e" gives 1.23E+003 and not 1.235E+003.
const FormatCase kFormatCases[] = {
    {"StringPlain", u"Failed to read %s", {u"a.txt"}, u"Failed to read a.txt"},
    {"StringNonAscii", u"[%s]", {u"\u0436\u00e9"}, u"[\u0436\u00e9]"},
    {"StringPrecisionCuts", u"%.3s", {u"abcdef"}, u"abc"},
    {"StringWidthRight", u"%6s|", {u"ab"}, u"    ab|"},
    {"StringWidthLeft", u"%-6s|", {u"ab"}, u"ab    |"},
    {"StringWiderThanWidth", u"%2s", {u"abcd"}, u"abcd"},
    {"TypeLettersAnyCase", u"%S %D", {u"a", 1}, u"a 1"},
    {"Integer", u"%d files", {42}, u"42 files"},
    {"IntegerNegative", u"%d", {-7}, u"-7"},
    {"IntegerPrecisionPadsZeros", u"%.2d:%.2d", {5, 7}, u"05:07"},
    {"IntegerPrecisionAfterSign", u"%.3d", {-5}, u"-005"},
    {"IntegerWidthAndPrecision", u"%5.3d|", {7}, u"  007|"},
    {"IntegerLeftJustified", u"%-5d|", {42}, u"42   |"},
    {"IntegerZeroInWidthIsNoFlag", u"%05d", {42}, u"   42"},
    {"IntegerMostNegative",
     u"%d",
     {std::numeric_limits<long long>::min()},
     u"-9223372036854775808"},
    {"IntegerFromFloatRounds", u"%d", {2.6}, u"3"},
    {"IntegerFromFloatOutOfRange", u"%d!", {1e30}, u"%d!"},
    {"Unsigned", u"%u", {42}, u"42"},
    {"HexUpperCase", u"%x", {255}, u"FF"},
    {"HexPrecision", u"%.6x", {255}, u"0000FF"},
    {"HexNegativeIsTwosComplement", u"%x", {-1}, u"FFFFFFFFFFFFFFFF"},
    {"Pointer", u"%p", {255}, u"00000000000000FF"},
    {"FixedDefaultTwoDecimals", u"%f", {1234.5}, u"1234.50"},
    {"FixedOneThreeF", u"%1.3f", {2.0 / 3.0}, u"0.667"},
    {"FixedHalfAwayFromZero", u"%.2f", {0.125}, u"0.13"},
    {"FixedNegativeHalf", u"%.0f", {-2.5}, u"-3"},
    {"FixedBinaryBelowHalf", u"%.2f", {2.675}, u"2.67"},
    {"FixedNegativeZeroLosesSign", u"%.2f", {-0.001}, u"0.00"},
    {"FixedFromInteger", u"%.1f", {3}, u"3.0"},
    {"FixedCarryIntoNewDigit", u"%.1f", {9.96}, u"10.0"},
    {"FixedNaN", u"%f", {kNaN}, u"NAN"},
    {"NumberGroupsThousands", u"%n", {1234567.891}, u"1,234,567.89"},
    {"NumberPointZeroN", u"%.0n", {1234567.0}, u"1,234,567"},
    {"NumberZeroPointN", u"%0.n", {999.5}, u"1,000"},
    {"NumberThreePointTwoN", u"%3.2n", {5.0}, u"5.00"},
    {"NumberWidthNegative", u"%10.1n|", {-1234.56}, u"  -1,234.6|"},
    {"NumberFromInteger", u"%.0n words", {12345}, u"12,345 words"},
    {"NumberSmall", u"%.0n", {7}, u"7"},
    {"NumberNegativeInfinity", u"%n", {-kInf}, u"-INF"},
    {"Money", u"%m", {1234.5}, u"$1,234.50"},
    {"MoneyNegative", u"%m", {-2}, u"-$2.00"},
    {"ScientificDefault", u"%e", {1234.5}, u"1.23450000000000E+003"},
    {"ScientificPrecision", u"%.3e", {1234.5}, u"1.23E+003"},
    {"ScientificNegativeExponent", u"%.3e", {-0.00012345}, u"-1.23E-004"},
    {"ScientificZero", u"%.2e", {0.0}, u"0.0E+000"},
    {"GeneralFraction", u"%g", {0.5}, u"0.5"},
    {"GeneralNoBinaryNoise", u"%g", {0.1 + 0.2}, u"0.3"},
    {"GeneralInteger", u"%g", {1234.5}, u"1234.5"},
    {"GeneralLargeIsScientific", u"%g", {1e20}, u"1E20"},
    {"GeneralTinyIsScientific", u"%g", {0.000001}, u"1E-6"},
    {"GeneralPrecision", u"%.3g", {1234.5}, u"1.23E3"},
    {"PercentEscape", u"%d%% done (100%%)", {50}, u"50% done (100%)"},
    {"IndexReorders", u"%1:s %0:s", {u"a", u"b"}, u"b a"},
    {"IndexThenContinues", u"%1:s %s", {u"a", u"b", u"c"}, u"b c"},
    {"IndexWithWidth", u"%0:-3s|%0:3s", {u"x"}, u"x  |  x"},
    {"StarWidth", u"%*d", {5, 42}, u"   42"},
    {"StarPrecision", u"%.*f", {1, 2.25}, u"2.3"},
    {"StarNeedsInteger", u"%*d", {u"w", 42}, u"%*d"},
    {"MissingArgumentKeepsPlaceholder", u"%s and %s", {u"a"}, u"a and %s"},
    {"NoArguments", u"%d of %.0n", {}, u"%d of %.0n"},
    {"TextForIntegerKeepsPlaceholder", u"%d items", {u"x"}, u"%d items"},
    {"NumberForTextKeepsPlaceholder", u"[%s]", {5}, u"[%s]"},
    {"MismatchStillTakesItsArgument", u"%d %s", {u"x", u"y"}, u"%d y"},
    {"UnknownTypeTakesNoArgument", u"50% off %s", {u"now"}, u"50% off now"},
    {"TrailingPercent", u"done %", {}, u"done %"},
    {"UnfinishedPlaceholder", u"%5.", {1}, u"%5."},
    {"ExtraArgumentsIgnored", u"%s", {u"a", u"b"}, u"a"},
};

class FormatTable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, GivesTheExpectedText)
{
    const FormatCase &c = GetParam();
    const QString pattern = QString::fromUtf16(c.pattern);
    // The span only points into the row's vector, which lives in the static parameter data and so
    // outlasts the call.
    EXPECT_EQ(lx::Format(pattern, std::span<const lx::FormatArg>(c.args)),
              QString::fromUtf16(c.expected))
        << "pattern: " << pattern.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatTable, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase> &row) {
                             return std::string(row.param.name);
                         });

struct DateTimeCase
{
    const char *name;
    // Letters work in either case. An m means the month unless it follows an hour, where it means
    // minutes: "h:m d/m/yy" gives "14:7 5/3/24". An n means minutes wherever it stands.
    const char16_t *pattern;
    // An invalid QDateTime is allowed and is formatted as day zero, 1899-12-30 at 00:00.
    QDateTime when;
    const char16_t *expected;
};

// A Tuesday afternoon.
const QDateTime kAfternoon(QDate(2024, 3, 5), QTime(14, 7, 9, 45), QTimeZone::utc());
// Hour 0 shows the difference a marker makes: 12:30 with am/pm in the pattern, 0:30 without it.
// The table copies these dates, so they must be defined above it, as objects built at run time are
// initialized in the order they stand in the file.
const QDateTime kJustAfterMidnight(QDate(2001, 11, 25), QTime(0, 30, 0), QTimeZone::utc());
// Exactly midnight, for which the "c" pattern gives the date alone.
const QDateTime kMidnight(QDate(2024, 3, 5), QTime(0, 0), QTimeZone::utc());

// An am/pm marker also changes an hour written before it: "h:nn am/pm" gives 2:07 pm for 14:07.
// Quoted parts are copied without their quotes and their letters are not read as specifiers; a
// quote left open runs to the end, so "d 'mm" gives "5 mm".
const DateTimeCase kDateTimeCases[] = {
    {"FileNameStamp", u"yyyy_mm_dd_hh_nn", kAfternoon, u"2024_03_05_14_07"},
    {"DayMonthHourMinute", u"ddmmhhnn", kAfternoon, u"05031407"},
    {"IsoLike", u"yyyy-mm-dd hh:nn:ss", kAfternoon, u"2024-03-05 14:07:09"},
    {"MAfterHourIsMinutes", u"hh:mm:ss", kAfternoon, u"14:07:09"},
    {"SingleLettersNoPadding", u"h:m d/m/yy", kAfternoon, u"14:7 5/3/24"},
    {"UpperCaseLetters", u"YYYY-MM-DD", kAfternoon, u"2024-03-05"},
    {"MonthAndDayNames", u"dddd, d mmmm yyyy", kAfternoon, u"Tuesday, 5 March 2024"},
    {"ShortNames", u"ddd mmm", kAfternoon, u"Tue Mar"},
    {"Milliseconds", u"s.zzz z", kAfternoon, u"9.045 45"},
    {"AmPmLowerCase", u"h:nn am/pm", kAfternoon, u"2:07 pm"},
    {"AmPmUpperCase", u"hh:nn AM/PM", kAfternoon, u"02:07 PM"},
    {"AmPmShort", u"h a/p", kAfternoon, u"2 p"},
    {"AmPmFromSettings", u"h ampm", kAfternoon, u"2 PM"},
    {"MidnightIsTwelveAm", u"h:nn am/pm", kJustAfterMidnight, u"12:30 am"},
    {"TwentyFourHourWithoutMarker", u"h:nn", kJustAfterMidnight, u"0:30"},
    {"QuotedLiterals", u"'Day' d \"of\" mmmm", kAfternoon, u"Day 5 of March"},
    {"QuotedSpecifiersStayText", u"yyyy 'mm hh' mm", kAfternoon, u"2024 mm hh 03"},
    {"UnclosedQuoteRunsToEnd", u"d 'mm", kAfternoon, u"5 mm"},
    {"ShortAndLongDate", u"ddddd|dddddd", kAfternoon, u"05/03/2024|Tuesday, 5 March 2024"},
    {"ShortAndLongTime", u"t|tt", kAfternoon, u"14:07|14:07:09"},
    {"DateAndTime", u"c", kAfternoon, u"05/03/2024 14:07:09"},
    {"DateAndTimeAtMidnightOmitsTime", u"c", kMidnight, u"05/03/2024"},
    {"OtherCharactersCopied", u"[yyyy] #x", kAfternoon, u"[2024] #x"},
    {"InvalidDateIsDayZero", u"yyyy-mm-dd hh:nn", QDateTime(), u"1899-12-30 00:00"},
};

class FormatDateTimeTable : public testing::TestWithParam<DateTimeCase>
{
};

TEST_P(FormatDateTimeTable, GivesTheExpectedText)
{
    const DateTimeCase &c = GetParam();
    EXPECT_EQ(lx::FormatDateTime(QString::fromUtf16(c.pattern), c.when),
              QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatDateTimeTable, testing::ValuesIn(kDateTimeCases),
                         [](const testing::TestParamInfo<DateTimeCase> &row) {
                             return std::string(row.param.name);
                         });

TEST(Resources, KnownIdGivesItsTextAndUnknownIdGivesItself)
{
    EXPECT_TRUE(lx::HasRes(u"_LXError"));
    EXPECT_EQ(lx::Res(u"_LXError"), QStringLiteral("Error"));
    // The text behind this id is itself a pattern, which is then filled with the argument.
    EXPECT_EQ(lx::FormatRes(u"_LXFailedToReadX", {u"a.txt"}),
              QStringLiteral("Failed to read a.txt"));

    EXPECT_FALSE(lx::HasRes(u"_LXNoSuchText"));
    EXPECT_EQ(lx::Res(u"_LXNoSuchText"), QStringLiteral("_LXNoSuchText"));
    // The id stands in for the missing pattern; it holds no placeholder, so the argument is
    // ignored and the id comes back unchanged.
    EXPECT_EQ(lx::FormatRes(u"_LXNoSuchText", {1}), QStringLiteral("_LXNoSuchText"));
}

} // namespace
