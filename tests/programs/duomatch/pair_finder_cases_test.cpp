// The pair rules case by case: each row files a few words, hands one of them to the finder and
// compares its result line.

#include "programs/duomatch/minimal_pairs_work.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using duomatch::TMinimalPairsWork;
using duomatch::word_and_freq;

namespace {

// Initialisation is by position: the first four fields have to be given, and a row that changes a
// later setting spells out every one before it, as the rows with minWordLength 4 or a tab
// separator do.
struct CaseRow
{
    const char *name;
    // Words with their frequencies, "cat:12 cart:3"; "a^99" stands for 99 letters a.
    const char16_t *words;
    // The word handed to the finder, in the same notation.
    const char16_t *word;
    // An empty text means the word finds no pair. Spacing counts: the first match carries no
    // separator and no trailing space, each later one has the separator in front and a space
    // behind.
    const char16_t *expected;
    // One-based position where comparing begins. With 2, bat and cat both compare as "at", so
    // their row expects Swap; with 1 the same words expect 1-letter.
    int matchStart = 1;
    // A set of single letters, not an ending: "xs" means x or s, so it blocks the pair cats and
    // cat just as "s" does.
    const char16_t *endLetters = u"";
    bool anagrams = false;
    bool showFrequencies = true;
    bool showRule = true;
    char16_t separator = u',';
    // Bounds the neighbours as well as the word: with 4, cart is not compared with cat but still
    // finds carts.
    int minWordLength = 1;
};

// Matches are expected from the shorter list first, then the same length, then the longer, each in
// the order of the words text. That is why carts, filed first, comes last in the first row.
const CaseRow kCases[] = {
    {"lines_list_shorter_then_same_then_longer", u"carts:1 card:4 cat:12 cart:3 crat:2", u"cart:3",
     u"cart\t(3)\tcat(12)[Insert],card(4)[1-letter] ,crat(2)[Swap] ,carts(1)[Insert] "},
    {"same_word_same_frequency_skipped_other_frequency_swap", u"bats:2 bats:2 bats:5", u"bats:2",
     u"bats\t(2)\tbats(5)[Swap]"},
    {"start_two_disregards_first_letter", u"bat:1 cat:7", u"bat:1", u"bat\t(1)\tcat(7)[Swap]", 2},
    {"start_one_one_letter_pair", u"bat:1 cat:7", u"bat:1", u"bat\t(1)\tcat(7)[1-letter]", 1},
    {"start_beyond_length_swap", u"bat:1 dog:7", u"bat:1", u"bat\t(1)\tdog(7)[Swap]", 5},
    {"swap_not_adjacent", u"abcd:1 dbca:2", u"abcd:1", u"abcd\t(1)\tdbca(2)[Swap]"},
    {"anagram_rule_on", u"abcd:1 dcba:2", u"abcd:1", u"abcd\t(1)\tdcba(2)[Anag.]", 1, u"", true},
    {"anagram_rule_off_no_pair", u"abcd:1 dcba:2", u"abcd:1", u""},
    {"two_substitutions_no_pair", u"abcd:1 axyd:2", u"abcd:1", u""},
    {"insertion_found_from_shorter", u"cat:1 cart:2", u"cat:1", u"cat\t(1)\tcart(2)[Insert]"},
    {"insertion_found_from_longer", u"cat:1 cart:2", u"cart:2", u"cart\t(2)\tcat(1)[Insert]"},
    {"inserted_last_letter", u"cat:1 cats:2", u"cat:1", u"cat\t(1)\tcats(2)[Insert]"},
    {"inserted_end_letter_ignored", u"cat:1 cats:2", u"cat:1", u"", 1, u"s"},
    {"inserted_end_letter_ignored_from_longer", u"cat:1 cats:2", u"cats:2", u"", 1, u"xs"},
    {"end_letters_case_sensitive", u"cat:1 catS:2", u"cat:1", u"cat\t(1)\tcatS(2)[Insert]", 1,
     u"s"},
    {"equal_last_letters_not_an_end_letter_case", u"pas:1 pass:2", u"pas:1",
     u"pas\t(1)\tpass(2)[Insert]", 1, u"s"},
    {"insertion_inside", u"abcd:1 abxcd:2", u"abcd:1", u"abcd\t(1)\tabxcd(2)[Insert]"},
    {"insertion_and_change_no_pair", u"abcd:1 abxce:2", u"abcd:1", u""},
    {"start_three_insertion_before_start_disregarded", u"abcd:1 xycd:2 abxcd:3", u"abcd:1",
     u"abcd\t(1)\txycd(2)[Swap],abxcd(3)[Insert] ", 3},
    {"minimum_length_not_compared_with_shorter", u"cat:1 cart:2 carts:3", u"cart:2",
     u"cart\t(2)\tcarts(3)[Insert]", 1, u"", false, true, true, u',', 4},
    {"longest_word_compared_with_99_and_100", u"a^99:1 a^99b:2 a^100:3", u"a^100:3",
     u"a^100\t(3)\ta^99(1)[Insert],a^99b(2)[1-letter] "},
    {"no_frequencies_no_rules_space", u"carts:1 card:4 cat:12 cart:3", u"cart:3",
     u"cart\tcat card  carts ", 1, u"", false, false, false, u' '},
    {"rules_only_tab", u"cat:12 cart:3 card:4", u"cart:3", u"cart\tcat[Insert]\tcard[1-letter] ", 1,
     u"", false, false, true, u'\t'},
    {"frequencies_only", u"cat:12 cart:3", u"cart:3", u"cart\t(3)\tcat(12)", 1, u"", false, true,
     false},
};

// Matches afresh after each replacement because the text has changed length and earlier offsets no
// longer hold. "a^99b" becomes 99 letters a and a b, as the digits stop at the b. Whole expected
// lines pass through here too, so a caret followed by digits cannot stand for itself in a row.
QString expand(QStringView text)
{
    static const QRegularExpression repeat(QStringLiteral("(.)\\^(\\d+)"));
    QString out = text.toString();
    for (auto m = repeat.match(out); m.hasMatch(); m = repeat.match(out))
        out.replace(m.capturedStart(), m.capturedLength(),
                    m.captured(1).repeated(m.captured(2).toInt()));
    return out;
}

// The last colon parts word from frequency, so each token needs one. The word is expanded before
// anyone takes its length.
word_and_freq parseWord(QStringView token)
{
    const qsizetype colon = token.lastIndexOf(u':');
    return {expand(token.left(colon)), token.mid(colon + 1).toInt()};
}

class PairFinderCases : public ::testing::TestWithParam<CaseRow>
{
};

TEST_P(PairFinderCases, GivesTheLine)
{
    const CaseRow &row = GetParam();
    TMinimalPairsWork finder;
    finder.match_start = row.matchStart;
    finder.end_letters = QString::fromUtf16(row.endLetters);
    finder.anagrams_wanted = row.anagrams;
    finder.show_frequencies = row.showFrequencies;
    finder.show_rule = row.showRule;
    finder.separator_char = QChar(row.separator);
    const QString words = QString::fromUtf16(row.words);
    // The tokens are views into words, which therefore has to outlive the loop. Exactly one space
    // may stand between tokens, since a second one would yield an empty token.
    for (const auto token : QStringView(words).split(u' ')) {
        const word_and_freq w = parseWord(token);
        // Filed under the expanded length: "a^99" goes to list 99, not list 4.
        finder.length_lists(int(w.w.size())).append(w);
    }
    const word_and_freq word = parseWord(QString::fromUtf16(row.word));
    // The result is true even when no pair is found; only current_line tells the two apart. The
    // word is parsed separately from its filed copy, so the finder can recognise that copy only by
    // its text and frequency.
    ASSERT_TRUE(finder.FindMinimalPairsOfWord(row.minWordLength, word));
    EXPECT_EQ(finder.current_line, expand(QString::fromUtf16(row.expected)));
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, PairFinderCases, ::testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(PairFinderStop, StopFlagEndsTheComparisons)
{
    TMinimalPairsWork finder;
    for (const char16_t *w : {u"cat", u"cart", u"card", u"carts"})
        finder.length_lists(int(std::char_traits<char16_t>::length(w)))
            .append({QString::fromUtf16(w), 1});
    // Without the flag, cart would pair with cat, card and carts, and with the filed cart too,
    // whose frequency is 1 and not 2. The stopped call still returns true and leaves the line
    // empty.
    finder.stop_pressed = true;
    ASSERT_TRUE(finder.FindMinimalPairsOfWord(1, {QStringLiteral("cart"), 2}));
    EXPECT_TRUE(finder.current_line.isEmpty());
}

} // namespace
