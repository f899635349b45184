/*
 * Checks how characters are sorted into C1 type flags, one code point at a time, through a
 * locale's table and over whole UTF-16 texts. The parameterised table pins exact flags for chosen
 * code points, and the text tests show how surrogate pairs and zero-width joiners are handled unit
 * by unit. The joiner functions work on flags that GetStringTypes has already filled in, so they
 * run after it. The last test walks ICU's locale data and asks CharTypeOfCodePoint about the
 * characters listed there.
 */
#include "platform/text/char_types.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

using namespace lx::text;

namespace {

// One expectation: the flags must match exactly, so a flag too many fails as much as one missing.
struct FlagRow
{
    const char *name;
    char32_t codePoint;
    std::uint16_t flags;
};

// Short form for the table below, where only the unassigned code point goes without it.
constexpr std::uint16_t D = C1_DEFINED;
// Rows worth knowing before a rule is changed: combining marks, viramas and tone marks count as
// letters, a currency sign counts as punctuation, a fullwidth A is a hex digit while an
// Arabic-Indic 3 is only a digit, and a no-break space is blank as well as space.
const FlagRow kFlagRows[] = {
    {"lower_a", U'a', C1_LOWER | C1_XDIGIT | C1_ALPHA | D},
    {"upper_A", U'A', C1_UPPER | C1_XDIGIT | C1_ALPHA | D},
    {"digit_5", U'5', C1_DIGIT | C1_XDIGIT | D},
    {"arabic_indic_3_not_hex", 0x0663, C1_DIGIT | D},
    {"space", U' ', C1_SPACE | C1_BLANK | D},
    {"tab", U'\t', C1_SPACE | C1_BLANK | C1_CNTRL | D},
    {"line_feed", U'\n', C1_SPACE | C1_CNTRL | D},
    {"no_break_space", 0x00A0, C1_SPACE | C1_BLANK | D},
    {"exclamation", U'!', C1_PUNCT | D},
    {"dollar_symbol_is_punct", U'$', C1_PUNCT | D},
    {"combining_acute", 0x0301, C1_ALPHA | D},
    {"devanagari_virama", 0x094D, C1_ALPHA | D},
    {"devanagari_nukta", 0x093C, C1_ALPHA | D},
    {"thai_tone_mark", 0x0E48, C1_ALPHA | D},
    {"roman_numeral_one", 0x2160, C1_UPPER | C1_ALPHA | D},
    {"fullwidth_A", 0xFF21, C1_UPPER | C1_XDIGIT | C1_ALPHA | D},
    {"zero_width_joiner", 0x200D, C1_CNTRL | D},
    {"soft_hyphen", 0x00AD, C1_CNTRL | D},
    {"surrogate_unit", 0xD800, D},
    {"unassigned", 0x0378, 0},
};

class CharFlags : public testing::TestWithParam<FlagRow>
{
};

TEST_P(CharFlags, MatchTheC1Rules)
{
    const FlagRow &row = GetParam();
    EXPECT_EQ(CharTypeOfCodePoint(row.codePoint), row.flags);
    // The locale's table is indexed by one UTF-16 unit, so a code point from 0x10000 up has no
    // entry there and is checked by the function alone.
    if (row.codePoint < 0x10000) {
        EXPECT_EQ(CharTypesOfLocale(0x0409)[row.codePoint], row.flags);
    }
}

// The row's name becomes part of the test's name, so names must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, CharFlags, testing::ValuesIn(kFlagRows),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

TEST(CharTypes, SurrogatePairsTakeTheirCodePointsFlags)
{
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, then a lone high and a lone low surrogate.
    const char16_t text[] = {u'x', 0xD835, 0xDC00, 0xD835, u'y', 0xDC00};
    // One entry for each UTF-16 unit, not for each character, so a pair fills two.
    std::uint16_t kinds[6] = {};
    // The length is given because the array has no terminating zero.
    GetStringTypes(0x0409, QStringView(text, 6), kinds);
    const std::uint16_t boldA = CharTypeOfCodePoint(0x1D400);
    EXPECT_NE(boldA & C1_ALPHA, 0);
    // 0x1D400 - 0x10000 = 0xD400, whose upper ten bits give 0xD835 and lower ten 0xDC00: units 1
    // and 2 are one character and both carry its flags.
    EXPECT_EQ(kinds[1], boldA);
    EXPECT_EQ(kinds[2], boldA);
    // Unit 3 is a high surrogate followed by a letter and unit 5 a low one with no high before it.
    // Neither forms a pair, so they are defined and nothing more.
    EXPECT_EQ(kinds[3], C1_DEFINED);
    EXPECT_EQ(kinds[5], C1_DEFINED);
}

// For languages whose words hold them, the joiner counts as a defined character and the
// non-joiner as a letter, so neither breaks a word; other characters keep their flags.
TEST(CharTypes, ZeroWidthJoinersJoinWords)
{
    const char16_t text[] = {u'\u0915', u'\u094D', u'\u200D', u'\u0937', u'\u200C', u' '};
    std::uint16_t kinds[6] = {};
    GetStringTypes(0x0439, QStringView(text, 6), kinds);
    // The joiner starts out as a control character, which shows that the value checked below comes
    // from the adjustment.
    EXPECT_NE(kinds[2] & C1_CNTRL, 0);
    // The adjustments write in place, so they get a copy and the first result stays for
    // comparison.
    std::uint16_t adjusted[6];
    std::copy(std::begin(kinds), std::end(kinds), adjusted);
    SetZeroWidthJoinersToDefined(text, 6, adjusted);
    SetZeroWidthNonJoinersToDefinedAlpha(text, 6, adjusted);
    EXPECT_EQ(adjusted[2], C1_DEFINED);
    EXPECT_EQ(adjusted[4], C1_DEFINED | C1_ALPHA);
    // The units that are no joiners, the space among them, must come through both calls unchanged.
    for (const int i : {0, 1, 3, 5})
        EXPECT_EQ(adjusted[i], kinds[i]) << i;
}

TEST(CharTypes, CategoryTextIsTheLongNameWithoutUnderscores)
{
    EXPECT_EQ(CategoryText(U' '), QStringLiteral("SpaceSeparator"));
    EXPECT_EQ(CategoryText(U'a'), QStringLiteral("LowercaseLetter"));
    EXPECT_EQ(CategoryText(U'$'), QStringLiteral("CurrencySymbol"));
    EXPECT_EQ(CategoryText(0xD800), QStringLiteral("Surrogate"));
    EXPECT_EQ(CategoryText(0xE000), QStringLiteral("PrivateUse"));
    EXPECT_EQ(CategoryText(0x0378), QStringLiteral("Unassigned"));
}

// Every character a language's main exemplar set lists counts as a letter (or a digit), so
// words in every script hold together. The only exceptions are the joiners, the Catalan middle
// dot (which the middle characters can admit) and two script symbols.
TEST(CharTypes, ExemplarCharactersOfEveryLanguageAreLetters)
{
    const std::set<char32_t> allowed = {0x00B7, 0x200C, 0x200D, 0x09FA, 0x104F};
    int sets = 0;
    for (int i = 0; i < uloc_countAvailable(); ++i) {
        const char *locale = uloc_getAvailable(i);
        // Set afresh for each locale: ICU functions do nothing when handed a code that already
        // holds a failure.
        UErrorCode err = U_ZERO_ERROR;
        ULocaleData *data = ulocdata_open(locale, &err);
        if (U_FAILURE(err))
            continue;
        // Given no set to fill, ICU creates one, which the caller must close.
        USet *set = ulocdata_getExemplarSet(data, nullptr, 0, ULOCDATA_ES_STANDARD, &err);
        if (U_SUCCESS(err)) {
            ++sets;
            auto check = [&](UChar32 c) {
                const std::uint16_t k = CharTypeOfCodePoint(char32_t(c));
                // Either flag will do, since exemplar sets may hold digits as well as letters.
                if ((k & (C1_ALPHA | C1_DIGIT)) == 0 && !allowed.count(char32_t(c)))
                    ADD_FAILURE() << locale << " U+" << std::hex << c;
            };
            for (int item = 0; item < uset_getItemCount(set); ++item) {
                UChar32 start = 0, end = 0;
                UChar str[64];
                UErrorCode e2 = U_ZERO_ERROR;
                // A length of 0 means the item is a range from start to end; otherwise it is a
                // string of several characters, such as a digraph, left in str.
                const int len = uset_getItem(set, item, &start, &end, str, 64, &e2);
                if (len == 0) {
                    for (UChar32 c = start; c <= end; ++c)
                        check(c);
                } else {
                    // U16_NEXT moves j past one or two units itself, so the loop header has no
                    // step.
                    for (int j = 0; j < len;) {
                        UChar32 c;
                        U16_NEXT(str, j, len, c);
                        check(c);
                    }
                }
            }
            uset_close(set);
        }
        ulocdata_close(data);
    }
    // Without this the test would pass when ICU had no locale data and nothing had been checked.
    EXPECT_GT(sets, 200);
}
