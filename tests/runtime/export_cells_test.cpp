// What the exports make of headings and cells: XML names and values, text values, numbers,
// coloured segments, widths, context-position names and the sections of a line.

#include "runtime/lists/export_cells.h"

#include <QRegularExpression>

#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>

namespace {

struct NameCase
{
    const char *name;
    const char16_t *heading;
    // Column 0 adds no prefix; 3 puts "Col_3_" in front of the name.
    int column;
    const char16_t *expected;
};

// In "Word. %" the stop and the blank form one run and become one "_", and the percent sign
// becomes "Percent", which with column 3 gives "Col_3_Word_Percent". A digit or hyphen that may
// stand inside a name but not begin it is kept behind an added "_", so "1st" gives "_1st". Half a
// surrogate pair counts as a separator, while a whole pair that forms a letter is kept.
const NameCase kNames[] = {
    {"WordStopBlankPercent", u"Word. %", 3, u"Col_3_Word_Percent"},
    {"TrailingStopAddsNothing", u"a.", 0, u"a"},
    {"SeparatorRunIsOneUnderscore", u"a: b", 0, u"a_b"},
    {"EmptyHeadingWithColumn", u"", 2, u"Col_2_"},
    {"LeadingSeparatorAtColumn0", u" x", 0, u"x"},
    {"NumberSign", u"# texts", 1, u"Col_1_Num_texts"},
    {"ValidNameUnchanged", u"Freq", 0, u"Freq"},
    {"NonAsciiLettersKept", u"Fr\u00e9quence_\u4e2d", 0, u"Fr\u00e9quence_\u4e2d"},
    // What XML names forbid becomes "_" by the same run rule.
    {"BracketsSlashCommaEquals", u"freq (a/b,c=d)", 0, u"freq_a_b_c_d"},
    {"LeadingDigitGetsUnderscore", u"1st", 0, u"_1st"},
    {"EmptyNameGetsUnderscore", u"", 0, u"_"},
    {"OnlySeparators", u". :", 0, u"_"},
    {"ListTypeWithSlash", u"word list/index", 0, u"word_list_index"},
    {"LoneSurrogate", u"a\xD800z", 0, u"a_z"},
    {"SupplementaryLetterKept", u"\U00010400x", 0, u"\U00010400x"},
    {"LeadingHyphen", u"-x", 0, u"_-x"},
};

class XMLNames : public ::testing::TestWithParam<NameCase>
{
};

// Each row is checked twice, against its expected text and against a general pattern, so a wrong
// expectation that is no valid name fails as well.
TEST_P(XMLNames, FollowTheRulesAndAreValid)
{
    const NameCase &c = GetParam();
    const QString name = ColumnHeadingAsXMLName(QString::fromUtf16(c.heading), c.column);
    EXPECT_EQ(name, QString::fromUtf16(c.expected));
    // Every name is a valid XML name of ASCII letters, digits, "_", "-", "." or letters beyond
    // ASCII, starting with a letter or "_".
    static const QRegularExpression valid(QStringLiteral("^[_\\p{L}][-._\\p{L}\\p{N}\\p{M}]*$"));
    EXPECT_TRUE(valid.match(name).hasMatch()) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Headings, XMLNames, ::testing::ValuesIn(kNames),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ExportValues, XMLValuesKeepOnlyWhatXMLAllows)
{
    // Besides the usual escapes, U+0019 comes out as an escaped "<" and U+0018 as an escaped ">".
    // U+0001, U+000B and U+FFFE are dropped, the tab stays, the lone surrogate U+DC00 becomes
    // U+FFFD, and the emoji's pair survives whole.
    const QString in = QStringLiteral("a&b<c>\"d") + QChar(0x19) + u'x' + QChar(0x18) +
                       QChar(0x01) + QChar(0x0B) + u'\t' + QChar(0xDC00) + u'e' +
                       QStringLiteral("\U0001F600") + QChar(0xFFFE);
    EXPECT_EQ(XMLSafeValue(in), QStringLiteral("a&amp;b&lt;c&gt;&quot;d&lt;x&gt;\t\uFFFDe") +
                                    QStringLiteral("\U0001F600"));
    // Each breaking character becomes one blank, so the carriage return and line feed leave two
    // blanks between b and c.
    EXPECT_EQ(TabDelimitedSafe(QStringLiteral("a\tb\r\nc\u2028d")), QStringLiteral("a b  c d"));
}

TEST(ExportValues, NumbersBecomeTextOnlyWhenTheCellShowsOne)
{
    struct Case
    {
        double value;
        std::uint8_t decimals;
        bool numeric;
        // Wins over a numeric value: 1.5 with this flag set gives an empty text.
        bool no_value;
        const char *expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A text appears only for a finite value in a numeric cell that has a value. 33.3333 with 2
    // decimals gives "33.33", while NaN, infinity and the non-numeric 7.0 give nothing.
    const Case cases[] = {
        {12.0, 0, true, false, "12"}, {33.3333, 2, true, false, "33.33"},
        {1.5, 1, true, true, ""},     {nan, 2, true, false, ""},
        {inf, 0, true, false, ""},    {7.0, 0, false, false, ""},
        {-999999, 0, true, true, ""},
    };
    for (const Case &c : cases) {
        TGrid_data_rec rec;
        rec.value = c.value;
        rec.decimals = c.decimals;
        rec.numeric = c.numeric;
        rec.no_value = c.no_value;
        FormatDataAsString(rec);
        EXPECT_EQ(rec.text, QString::fromLatin1(c.expected)) << c.value;
    }
    // A cell that already has a text keeps it: the value 3 must not replace "kept".
    TGrid_data_rec text;
    text.text = QStringLiteral("kept");
    text.numeric = true;
    text.value = 3;
    FormatDataAsString(text);
    EXPECT_EQ(RelevantAffixesOfStringData(text), QStringLiteral("kept"));
}

// The text exports write numbers straight into their lines; the digits must be those of the
// cell's own text, ties and long numbers included.
TEST(ExportValues, AppendedNumbersMatchTheCellsText)
{
    const auto check = [](double value, int decimals) {
        TGrid_data_rec rec;
        rec.value = value;
        rec.decimals = std::uint8_t(decimals);
        rec.numeric = true;
        // The starting "x" shows that the number is added behind what the line already holds.
        QString appended = QStringLiteral("x");
        // The append must come before the formatting. FormatDataAsString fills the record's text,
        // and a cell with a text is appended as that text, so in the other order the comparison
        // would hold a text against itself.
        AppendDataAsString(appended, rec);
        FormatDataAsString(rec);
        EXPECT_EQ(appended, u'x' + RelevantAffixesOfStringData(rec))
            << std::setprecision(17) << value << " with " << decimals << " decimals";
    };
    // Chosen where two ways of rounding may part. 0.125 is an exact tie at 2 decimals, while 1.005
    // and 2.675 only look like ties, being stored slightly below. Negative zero and -0.001 test
    // the sign of a result that rounds to zero; the rest cover very long, very small and
    // non-finite values.
    const double edges[] = {0.125,
                            0.375,
                            2.5,
                            0.5,
                            1.005,
                            0.015,
                            2.675,
                            -0.0,
                            -1.25,
                            -0.001,
                            1e14 + 0.5,
                            123456789012345.67,
                            1e15,
                            1e16,
                            5e-324,
                            1e-7,
                            99.995,
                            4.35,
                            0.0,
                            1e300,
                            -999999,
                            0.25,
                            -0.125,
                            0.0625,
                            1e-300,
                            999999999999999.9,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double v : edges) {
        for (int d = 0; d <= 20; ++d)
            check(v, d);
    }
    // Halfway values at every number of decimals, and their neighbours: k + 0.5 scaled down
    // by a power of ten is halfway only where it is exact.
    for (int d = 0; d <= 8; ++d) {
        for (int k = -2000; k <= 2000; ++k) {
            // With d = 2 and k = 12 this is 12.5 / 100 = 0.125, an exact tie; most other quotients
            // are only near one.
            const double v = (k + 0.5) / std::pow(10.0, d);
            check(v, d);
            // The next doubles above and below must round to their own sides, which a tolerance in
            // the rounding would get wrong.
            check(std::nextafter(v, 1e300), d);
            check(std::nextafter(v, -1e300), d);
            // Dividing by a power of two makes an exact tie each time: (2k + 1) / 2^(d + 1) times
            // 10^d is an odd number over 2. For k = 0 and d = 2 that is 0.125 at 2 decimals.
            check(std::ldexp(k + 0.5, -d), d);
        }
    }
    // Fixed seed: frequencies, percentages and ratios of many sizes.
    std::mt19937_64 random(36);
    std::uniform_real_distribution<double> mantissa(0, 10);
    std::uniform_int_distribution<int> exponent(-6, 16);
    std::uniform_int_distribution<int> decimals(0, 6);
    std::uniform_int_distribution<int> bits(-60, 60);
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes run from below 10^-6 up to 10^17, so both tiny fractions and numbers with
        // more digits than a double can hold exactly occur.
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        check(v, decimals(random));
        check(-v, decimals(random));
        // Values with few binary digits, which halve exactly at some decimals.
        check(std::ldexp(std::round(v), bits(random)), decimals(random));
    }
    // A cell with a text keeps it; one without a value adds nothing.
    TGrid_data_rec text;
    // The tab comes through unchanged, so the append does not do the blank replacement of
    // TabDelimitedSafe.
    text.text = QStringLiteral("a\tb");
    text.numeric = true;
    QString out;
    AppendDataAsString(out, text);
    EXPECT_EQ(out, QStringLiteral("a\tb"));
    text.text.clear();
    // The text is cleared first, because a text would be appended before the missing value
    // mattered; the earlier output must then stay as it was.
    text.no_value = true;
    AppendDataAsString(out, text);
    EXPECT_EQ(out, QStringLiteral("a\tb"));
}

TEST(ExportValues, SegmentsColoursWidthsAndSpanNames)
{
    // The middle segment runs from the first letter or digit to the last, so the apostrophe stays
    // in the word while the comma joins the closing tag. The first colour goes to the leading
    // segment and the second to the word.
    const auto s = DataStringSegments(QStringLiteral("<b>cat's,</b>"), 1, 2);
    EXPECT_EQ(s[0].text, QStringLiteral("<b>"));
    EXPECT_EQ(s[1].text, QStringLiteral("cat's"));
    EXPECT_EQ(s[2].text, QStringLiteral(",</b>"));
    EXPECT_EQ(s[0].colour, 1);
    EXPECT_EQ(s[1].colour, 2);
    // With no letter or digit to find, the whole text goes to the middle segment and both outer
    // ones are empty.
    const auto none = DataStringSegments(QStringLiteral("--"), 1, 2);
    EXPECT_EQ(none[1].text, QStringLiteral("--"));
    EXPECT_TRUE(none[0].text.isEmpty() && none[2].text.isEmpty());

    // Accepted colours lie from 0 to 0xFFFFFF; -1 and values with bits above those 24 are refused.
    EXPECT_TRUE(IsOKColour(0, true));
    EXPECT_TRUE(IsOKColour(0xFFFFFF, false));
    EXPECT_FALSE(IsOKColour(-1, false));
    EXPECT_FALSE(IsOKColour(0x80000005, true));
    EXPECT_FALSE(IsOKColour(0x1FFFFFFF, true));

    // The width is held between 1 and 255 characters, and a first argument of 0 gives the least
    // width.
    EXPECT_EQ(AColumnWidthInChars(96, 70.0), 10);
    EXPECT_EQ(AColumnWidthInChars(96, 0.0), 1);
    EXPECT_EQ(AColumnWidthInChars(96, 1e9), 255);
    EXPECT_EQ(AColumnWidthInChars(0, 70.0), 1);

    // Position 50 is the centre. Lower numbers count to the left, 50 - 48 = 2 giving "L2", and
    // higher ones to the right, 55 - 50 = 5 giving "R5".
    EXPECT_EQ(ConcordanceSpanStr(48), QStringLiteral("L2"));
    EXPECT_EQ(ConcordanceSpanStr(50), QStringLiteral("*"));
    EXPECT_EQ(ConcordanceSpanStr(55), QStringLiteral("R5"));
}

TEST(ExportValues, LineInThreeSectionsKeepsItsPositionsInTheLine)
{
    struct Case
    {
        // Counts from 1, so 5 is the first letter of "two"; values below 1 are taken as 1.
        int centre;
        int length;
        const char *left;
        const char *hit;
        const char *right;
    };
    const QString line = QStringLiteral("one two three");
    // In each row the three sections joined give the whole line again. A length past the end is
    // cut, so 9 characters from position 11 give only "ree". A centre past the end leaves
    // everything on the left, and a negative length gives an empty hit at the centre.
    const Case cases[] = {
        {5, 3, "one ", "two", " three"},  {1, 3, "", "one", " two three"},
        {-1, 3, "", "one", " two three"}, {0, 3, "", "one", " two three"},
        {11, 9, "one two th", "ree", ""}, {40, 2, "one two three", "", ""},
        {5, -4, "one ", "", "two three"},
    };
    for (const Case &c : cases) {
        const TThreeSectionsOFConcLine s = LineInThreeSections(line, c.centre, c.length);
        EXPECT_EQ(s.left, QString::fromLatin1(c.left)) << c.centre;
        EXPECT_EQ(s.search_word, QString::fromLatin1(c.hit)) << c.centre;
        EXPECT_EQ(s.right, QString::fromLatin1(c.right)) << c.centre;
    }
}

} // namespace
