/*
 * Checks how punctuation inside words and numbers is reclassified, so that "don't" counts as one
 * word and "3.14" as one number. Texts are first given an array of character kinds, the routines
 * change that array in place, and the result is compared as a short string of letters, digits and
 * dots. Two tables hold the rules by example, and each row runs on UTF-16 text and on Windows-1252
 * bytes. A last test compares both routines with a simple reference on random texts.
 */
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "platform/text/word_chars.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace lx::text;

namespace {

// The kinds of text after the routine, as one character per unit: L letter, D digit, . other.
std::string shape(const QString &text, const std::vector<std::uint16_t> &kinds)
{
    std::string out;
    // The letter flag is tested first, so a unit that carries both flags shows as L. A kind with
    // neither flag shows as a dot, whether it is a blank, punctuation or a control character.
    for (qsizetype i = 0; i < text.size(); ++i)
        out += (kinds[std::size_t(i)] & C1_ALPHA)   ? 'L'
               : (kinds[std::size_t(i)] & C1_DIGIT) ? 'D'
                                                    : '.';
    return out;
}

std::vector<std::uint16_t> kindsOf(const QString &text)
{
    // The two spare entries stay in the returned vector, so comparing whole vectors also covers
    // the places just after the text.
    std::vector<std::uint16_t> kinds(std::size_t(text.size()) + 2, 0);
    GetStringTypes(0x0409, text, kinds.data());
    return kinds;
}

// The 8-bit form of a text in Windows-1252 with its kinds there.
struct Text8
{
    // The kinds are indexed by UTF-16 position in shape(), which works for the 8-bit form only
    // while every character gives exactly one byte. New test texts must therefore stay within
    // Windows-1252, as the curly apostrophe and the no-break space do.
    explicit Text8(const QString &text) : bytes(EncodeCodePage(text, 1252))
    {
        kinds.assign(std::size_t(bytes.size()) + 2, 0);
        GetStringTypesA(1252, bytes.constData(), bytes.size(), kinds.data());
    }
    QByteArray bytes;
    std::vector<std::uint16_t> kinds;
};

struct MiddleRow
{
    const char *name;
    const char16_t *text;
    const char16_t *middle;
    // Allows a middle character after a letter to join the word even when no letter follows it;
    // atStart is the mirror case, with a letter after it and none before.
    bool atEnd;
    bool atStart;
    const char *expected;
};

// A middle character needs a letter directly beside it. In "a--b" each hyphen has a letter on one
// side and a hyphen on the other, so neither joins and the shape is L..L. In "dogs' x" the
// apostrophe has a letter only on its left, so it joins just when atEnd is set.
const MiddleRow kMiddleRows[] = {
    {"apostrophe_between_letters", u"don't", u"'", false, false, "LLLLL"},
    {"apostrophe_not_allowed", u"don't", u"", false, false, "LLL.L"},
    {"chain_of_middles", u"rock'n'roll", u"'", false, false, "LLLLLLLLLLL"},
    {"hyphen_between", u"well-known", u"-", false, false, "LLLLLLLLLL"},
    {"two_middles_in_a_row", u"a--b", u"-", false, false, "L..L"},
    {"between_digits_is_not_a_word", u"3-4", u"-", false, false, "D.D"},
    {"word_end_not_allowed", u"dogs' x", u"'", false, false, "LLLL..L"},
    {"word_end_allowed", u"dogs' x", u"'", true, false, "LLLLL.L"},
    {"word_start_not_allowed", u"'tis", u"'", false, false, ".LLL"},
    {"word_start_allowed", u"'tis", u"'", false, true, "LLLL"},
    {"text_edges_are_not_letters", u"'a'", u"'", false, false, ".L."},
    {"curly_apostrophe", u"don\u2019t", u"'\u2019", false, false, "LLLLL"},
    {"alone_between_blanks", u"a ' b", u"'", true, true, "L...L"},
};

class MiddleChars : public testing::TestWithParam<MiddleRow>
{
};

TEST_P(MiddleChars, FollowOurRules)
{
    const MiddleRow &row = GetParam();
    const QString text = QString::fromUtf16(row.text);
    auto kinds = kindsOf(text);
    HandleMiddleChars(text, kinds.data(), QString::fromUtf16(row.middle), row.atEnd, row.atStart);
    EXPECT_EQ(shape(text, kinds), row.expected);

    // The 8-bit form follows the same rules.
    Text8 t8(text);
    // The encoded middle characters are a temporary that lives until the end of this statement, so
    // the view of them is valid during the call but must not be kept.
    HandleMiddleChars(QByteArrayView(t8.bytes), t8.kinds.data(),
                      QByteArrayView(EncodeCodePage(QString::fromUtf16(row.middle), 1252)),
                      row.atEnd, row.atStart);
    EXPECT_EQ(shape(text, t8.kinds), row.expected) << "8-bit";
}

// The row names become test names, so they must differ from each other and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MiddleChars, testing::ValuesIn(kMiddleRows),
                         [](const auto &row) { return std::string(row.param.name); });

struct NumberRow
{
    const char *name;
    const char16_t *text;
    bool on;
    const char *expected;
};

// A separator joins only with a digit on both sides. "1.2.3" passes for each point on its own and
// gives DDDDD, while in "1..2" each point has the other as a neighbour and both stay dots.
const NumberRow kNumberRows[] = {
    {"decimal_point", u"3.14", true, "DDDD"},
    {"switched_off", u"3.14", false, "D.DD"},
    {"grouping_comma", u"1,000", true, "DDDDD"},
    {"no_break_space_grouping", u"1\u00A0000", true, "DDDDD"},
    {"two_separators", u"1..2", true, "D..D"},
    {"version_numbers", u"1.2.3", true, "DDDDD"},
    {"after_a_letter", u"a.5", true, "L.D"},
    {"at_the_end", u"5.", true, "D."},
    {"hyphen_is_not_a_separator", u"3-4", true, "D.D"},
};

class NumbersMiddle : public testing::TestWithParam<NumberRow>
{
};

TEST_P(NumbersMiddle, FollowOurRules)
{
    const NumberRow &row = GetParam();
    const QString text = QString::fromUtf16(row.text);
    auto kinds = kindsOf(text);
    HandleMiddleCharsInNumbers(row.on, text, kinds.data());
    EXPECT_EQ(shape(text, kinds), row.expected);

    Text8 t8(text);
    // The bytes alone do not say which characters they are, so this form takes the code page as
    // well; the UTF-16 form needs none.
    HandleMiddleCharsInNumbers(row.on, QByteArrayView(t8.bytes), t8.kinds.data(), 1252);
    EXPECT_EQ(shape(text, t8.kinds), row.expected) << "8-bit";
}

INSTANTIATE_TEST_SUITE_P(Table, NumbersMiddle, testing::ValuesIn(kNumberRows),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

TEST(WordChars, AMiddleCharacterThatJoinsAWordLosesItsPunctuationFlag)
{
    const QString text = QStringLiteral("a'b");
    auto kinds = kindsOf(text);
    HandleMiddleChars(text, kinds.data(), u"'", false, false);
    // The comparison is exact: besides gaining the letter flag, the apostrophe must have lost its
    // punctuation flag, which shape() could not show.
    EXPECT_EQ(kinds[1], C1_ALPHA | C1_DEFINED);
}

TEST(WordChars, CurlyAndStraightApostrophesGoTogether)
{
    EXPECT_EQ(CheckForCurlyApostrophes(u"'"), QString::fromUtf16(u"'\u2019"));
    // The missing partner is added at the end and the given order is kept; with both forms
    // present, as in the next case, nothing is added twice.
    EXPECT_EQ(CheckForCurlyApostrophes(u"-\u2019"), QString::fromUtf16(u"-\u2019'"));
    EXPECT_EQ(CheckForCurlyApostrophes(u"'\u2019"), QString::fromUtf16(u"'\u2019"));
    EXPECT_EQ(CheckForCurlyApostrophes(u"-."), QStringLiteral("-."));
    EXPECT_EQ(CheckForCurlyApostrophes(u""), QString());
}

TEST(WordChars, MiddleCharsOfALanguage)
{
    // The first zero ends the text, so the x behind it must not appear in any result. The entries
    // not listed are zero too.
    const char16_t ten[10] = {u'\'', u'.', 0, u'x'};
    EXPECT_EQ(TenWideCharTostring(ten), QStringLiteral("'."));
    // With true the hyphen is left out, with false it is added after the language's own
    // characters; the curly apostrophe comes last in both cases because the straight one is there.
    EXPECT_EQ(MiddleCharsOf(QStringView(ten, 10), true), QString::fromUtf16(u"'.\u2019"));
    EXPECT_EQ(MiddleCharsOf(QStringView(ten, 10), false), QString::fromUtf16(u"'.-\u2019"));
    // Twelve characters are cut to the first ten.
    EXPECT_EQ(MiddleCharsOf(u"abcdefghijkl", true), QStringLiteral("abcdefghij"));
}

// Both routines judge every neighbour by its kind before any change, in UTF-16 and in 8-bit
// text: a plain reference that reads only a copy of the kinds agrees on generated texts.
TEST(WordChars, AgreeWithAReferenceOnGeneratedTexts)
{
    const char16_t alphabet[] = {u'a', u'B', u'1',      u'7',      u'\'', u'-',     u'.',
                                 u',', u' ', u'\u00A0', u'\u2019', u'!',  u'\u00e9'};
    const QString middle = QString::fromUtf16(u"'-\u2019.");
    // The fixed seed makes the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = 0, n = 1 + int(rng() % 16); i < n; ++i)
            text += QChar(alphabet[rng() % std::size(alphabet)]);
        const bool atEnd = rng() % 2, atStart = rng() % 2;
        // The reference reads only this untouched copy. With atEnd set, in "a--" the first hyphen
        // joins the word and the second does not, since its left neighbour was a hyphen before the
        // change; reading the changed kinds would let the join spread.
        const auto before = kindsOf(text);
        // Positions outside the text answer false before the vector is read, so the edges of the
        // text count as neither letter nor digit.
        const auto has = [&](qsizetype i, std::uint16_t flag) {
            return i >= 0 && i < text.size() && (before[std::size_t(i)] & flag) != 0;
        };
        std::vector<std::uint16_t> wantWord = before, wantNumber = before;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const std::uint16_t k = before[std::size_t(i)];
            // A unit that is already a letter is left alone. Otherwise letters on both sides are
            // enough, and a letter on one side is enough only with the matching option.
            if (middle.contains(text[i]) && !(k & C1_ALPHA) &&
                ((has(i - 1, C1_ALPHA) && has(i + 1, C1_ALPHA)) ||
                 (atEnd && has(i - 1, C1_ALPHA)) || (atStart && has(i + 1, C1_ALPHA))))
                wantWord[std::size_t(i)] =
                    std::uint16_t((k & ~(C1_PUNCT | C1_SPACE | C1_BLANK | C1_CNTRL)) | C1_ALPHA);
            if (QStringView(u".,\u00A0").contains(text[i]) && !(k & C1_DIGIT) &&
                has(i - 1, C1_DIGIT) && has(i + 1, C1_DIGIT))
                wantNumber[std::size_t(i)] =
                    std::uint16_t((k & ~(C1_PUNCT | C1_SPACE | C1_BLANK)) | C1_DIGIT);
        }
        SCOPED_TRACE(text.toStdString());
        // Both routines start from the same kinds, so the result of one cannot influence the
        // other.
        auto word = before, number = before;
        HandleMiddleChars(text, word.data(), middle, atEnd, atStart);
        HandleMiddleCharsInNumbers(true, text, number.data());
        EXPECT_EQ(word, wantWord);
        EXPECT_EQ(number, wantNumber);

        Text8 w8(text), n8(text);
        HandleMiddleChars(QByteArrayView(w8.bytes), w8.kinds.data(),
                          QByteArrayView(EncodeCodePage(middle, 1252)), atEnd, atStart);
        HandleMiddleCharsInNumbers(true, QByteArrayView(n8.bytes), n8.kinds.data(), 1252);
        // The same expectation serves the 8-bit run, so the two kind tables must agree flag for
        // flag on every character of the alphabet, not just on letters and digits.
        EXPECT_EQ(w8.kinds, wantWord);
        EXPECT_EQ(n8.kinds, wantNumber);
    }
}
