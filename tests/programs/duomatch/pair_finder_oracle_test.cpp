// The indexed finder against the plain reference on generated word lists: both must give the
// same lines, in the same order, for every combination of settings below.

#include "programs/duomatch/minimal_pairs_work.h"
#include "tests/programs/duomatch/reference_pair_finder.h"

#include <array>
#include <gtest/gtest.h>
#include <random>

using duomatch::TMinimalPairsWork;
using duomatch::word_and_freq;

namespace {

struct OracleRow
{
    const char *name;
    unsigned seed;
    const char16_t *alphabet;
    // Longest base word; a copy with an inserted letter may be one longer, so 7 gives words of up
    // to 8 letters.
    int maxLength;
    int matchStart;
    const char16_t *endLetters;
    bool insertions, swaps, oneLetter, anagrams;
    bool showFrequencies, showRule;
    char16_t separator;
    int minWordLength;
};

// Small alphabets make chance pairs and repeated letters frequent. In wide_letters the alphabet
// counts as five letters, because the last character is two UTF-16 units that are drawn
// separately.
const OracleRow kRows[] = {
    {"all_rules", 1, u"abcd", 7, 1, u"", true, true, true, true, true, true, u',', 1},
    {"defaults_end_letter_s", 2, u"abcs", 7, 1, u"s", true, true, true, false, true, true, u',', 3},
    {"start_two_anagrams", 3, u"abc", 6, 2, u"", true, true, true, true, true, true, u' ', 1},
    {"start_three_end_letters", 4, u"abcd", 7, 3, u"cd", true, true, true, true, false, true, u'\t',
     2},
    {"start_beyond_short_words", 5, u"ab", 6, 5, u"b", true, true, true, true, true, false, u',',
     1},
    {"insertions_only", 6, u"abcde", 8, 1, u"e", true, false, false, false, true, true, u',', 1},
    {"swaps_only", 7, u"abc", 7, 1, u"", false, true, false, false, true, true, u',', 1},
    {"one_letter_only", 8, u"abcd", 7, 2, u"", false, false, true, false, true, true, u',', 1},
    {"anagrams_only", 9, u"abc", 7, 1, u"", false, false, false, true, true, true, u',', 1},
    {"bare_lines_tab", 10, u"abcd", 7, 1, u"", true, true, true, true, false, false, u'\t', 4},
    {"wide_letters", 11, u"a\u00E9\u4E2D\xD83D\xDE00", 6, 1, u"\u00E9", true, true, true, true,
     true, true, u',', 1},
};

// Words over the alphabet, with many near relatives: each base word is followed by copies
// with one letter changed, inserted, deleted, two letters swapped, shuffled, and duplicates of
// the same and of another frequency.
QList<word_and_freq> generateWords(const OracleRow &row)
{
    // The engine gives the same numbers for the same seed everywhere, but std::shuffle may use
    // them differently in another standard library, so the lists repeat only within one build
    // environment.
    std::mt19937 rng(row.seed);
    const QString alphabet = QString::fromUtf16(row.alphabet);
    // Gives 0 to n - 1 and needs n above 0. The unsigned remainder keeps the index from going
    // negative.
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const auto letter = [&] { return alphabet[pick(int(alphabet.size()))]; };
    // Only 1 to 4, so that equal words often share a frequency, which the finder skips, and often
    // do not, which it reports as a swap.
    const auto freq = [&] { return 1 + pick(4); };
    QList<word_and_freq> words;
    for (int b = 0; b < 90; ++b) {
        QString w;
        const int len = 1 + pick(row.maxLength);
        for (int i = 0; i < len; ++i)
            w += letter();
        words.append({w, freq()});
        // Each base word brings up to four relatives, so a list holds at most 90 * 5 = 450 words.
        // A draw of 6 reaches the default case and files an unchanged copy with a frequency of its
        // own.
        for (int m = 0; m < 4; ++m) {
            QString v = w;
            switch (pick(7)) {
            case 0:
                v[pick(int(v.size()))] = letter();
                break;
            case 1:
                v.insert(pick(int(v.size()) + 1), letter());
                break;
            case 2:
                // A one-letter word keeps its letter, as there is no list for empty words.
                if (v.size() > 1)
                    v.remove(pick(int(v.size())), 1);
                break;
            case 3: {
                // Both positions may be the same, which leaves the copy unchanged.
                const int i = pick(int(v.size())), j = pick(int(v.size()));
                std::swap(v[i], v[j]);
                break;
            }
            case 4:
                std::shuffle(v.begin(), v.end(), rng);
                break;
            case 5:
                // Takes the frequency of the entry filed last. Right after the base word this is
                // an exact duplicate; after a relative with frequency 3 it is the base word with
                // 3. The continue keeps v from being filed as well.
                words.append({w, words.back().f});
                continue;
            default:
                break;
            }
            if (!v.isEmpty() && v.size() <= row.maxLength + 1)
                words.append({v, freq()});
        }
    }
    // Filing order decides the order of matches in a line, so the relatives are scattered instead
    // of standing next to their base word.
    std::shuffle(words.begin(), words.end(), rng);
    return words;
}

// The lines of a whole run through the indexed finder.
QStringList runFast(TMinimalPairsWork &finder, int minWordLength)
{
    QStringList lines;
    // Walks lengths upwards and words in list order, the same order as the reference, so the two
    // results can be compared line by line. Unlike the reference it does not raise a minimum below
    // 1.
    for (int len = minWordLength; len <= duomatch::max_word_length; ++len)
        for (const word_and_freq &w : finder.length_lists(len)) {
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot
            // stand in a function that returns one.
            EXPECT_TRUE(finder.FindMinimalPairsOfWord(minWordLength, w));
            if (!finder.current_line.isEmpty())
                lines.append(finder.current_line);
        }
    return lines;
}

class PairFinderOracle : public ::testing::TestWithParam<OracleRow>
{
};

TEST_P(PairFinderOracle, AgreesLineForLineWithReference)
{
    const OracleRow &row = GetParam();
    TMinimalPairsWork finder;
    finder.match_start = row.matchStart;
    finder.end_letters = QString::fromUtf16(row.endLetters);
    finder.insertions_wanted = row.insertions;
    finder.swaps_wanted = row.swaps;
    finder.one_letter_wanted = row.oneLetter;
    finder.anagrams_wanted = row.anagrams;
    finder.show_frequencies = row.showFrequencies;
    finder.show_rule = row.showRule;
    finder.separator_char = QChar(row.separator);
    for (const word_and_freq &w : generateWords(row))
        finder.length_lists(int(w.w.size())).append(w);

    const QStringList fast = runFast(finder, row.minWordLength);
    // The reference reads its settings and words from the same finder, so both sides work on one
    // set of data.
    const QStringList expected = duomatchtest::ReferencePairFinder(finder).run(row.minWordLength);

    // Two empty results would agree as well; this keeps a row from passing without testing
    // anything.
    ASSERT_GT(expected.size(), 20) << "the generated list should give many lines";
    // Checked before the loop, which uses the index of fast on expected too. The loop then stops
    // at the first line that differs.
    ASSERT_EQ(fast.size(), expected.size());
    for (qsizetype i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i].toStdString(), expected[i].toStdString()) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Generated, PairFinderOracle, ::testing::ValuesIn(kRows),
                         [](const auto &row) { return std::string(row.param.name); });

// The indexes follow changes between runs: other settings, and lists refilled.
TEST(PairFinderOracleReuse, IndexesFollowNewSettingsAndLists)
{
    OracleRow row = kRows[0];
    TMinimalPairsWork finder;
    finder.anagrams_wanted = true;
    for (const word_and_freq &w : generateWords(row))
        finder.length_lists(int(w.w.size())).append(w);
    // Coming back to 1 shows that nothing built for start 2 is still in use. The one-letter rule
    // changes along with it: on for start 1, off for start 2.
    for (const int start : {1, 2, 1}) {
        finder.match_start = start;
        finder.one_letter_wanted = start == 1;
        EXPECT_EQ(runFast(finder, 1), duomatchtest::ReferencePairFinder(finder).run(1))
            << "start " << start;
    }
    finder.ClearLengthLists();
    // Another seed gives other words, so any entry kept from the cleared lists would show up as a
    // difference from the reference.
    row.seed = 99;
    for (const word_and_freq &w : generateWords(row))
        finder.length_lists(int(w.w.size())).append(w);
    EXPECT_EQ(runFast(finder, 1), duomatchtest::ReferencePairFinder(finder).run(1));
}

// A run drops the index two lengths below the word it handles: words handled out of order
// (lengths 2, 1, 4, 3, ...) have the dropped ones built again and find the same lines.
TEST(PairFinderOracleReuse, WordsHandledOutOfLengthOrderAgree)
{
    TMinimalPairsWork finder;
    finder.anagrams_wanted = true;
    for (const word_and_freq &w : generateWords(kRows[0]))
        finder.length_lists(int(w.w.size())).append(w);
    // Indexed by word length; slot 0 stays empty.
    std::array<QStringList, duomatch::max_word_length + 1> byLength;
    // Gives the lengths 2, 1, 4, 3 and so on. Within a pair the longer words come first, so the
    // shorter ones need an index that may already have been dropped.
    for (int pair = 1; pair <= duomatch::max_word_length; pair += 2)
        for (const int len : {pair + 1, pair}) {
            // Matters for an odd maximum length, where the last pair would reach one past the last
            // list.
            if (len > duomatch::max_word_length)
                continue;
            for (const word_and_freq &w : finder.length_lists(len)) {
                EXPECT_TRUE(finder.FindMinimalPairsOfWord(1, w));
                if (!finder.current_line.isEmpty())
                    byLength[std::size_t(len)].append(finder.current_line);
            }
        }
    // Joined by rising length, since the reference reports its lines in that order whatever order
    // was used above.
    QStringList fast;
    for (const QStringList &lines : byLength)
        fast += lines;
    EXPECT_EQ(fast, duomatchtest::ReferencePairFinder(finder).run(1));
}

} // namespace
