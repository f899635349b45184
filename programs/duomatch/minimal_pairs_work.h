#pragma once

// The pair finder: compares a word with the kept words one letter shorter, of the same length
// and one letter longer, classifies each pair by the four rules (one letter inserted, two
// letters swapped, one letter different, anagram) and builds the word's result line.
//
// A letter is one UTF-16 code unit; comparisons are exact. Positions are 1-based and every
// comparison starts at `match_start`.

#include "platform/system/globals.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace duomatch {

// One word handed to the finder, with its frequency.
struct word_and_freq
{
    QString w;
    std::int32_t f = 0;
};

// The longest word the lists keep; there are no lists for length 0 or above it.
inline constexpr int max_word_length = 100;
// `first_difference` when the compared words agree at every compared position.
inline constexpr int no_difference = 1000;

// Rule codes of a classified pair; 4 is no relation and is never written.
enum rule_code : std::uint8_t {
    rule_insert = 0,
    rule_swap = 1,
    rule_one_letter = 2,
    rule_anagram = 3,
    rule_none = 4,
};
inline constexpr std::array<QStringView, 5> rule_names{u"Insert", u"Swap", u"1-letter", u"Anag.",
                                                       u"U"};

// Room for a 32-bit number in decimal.
using DecimalDigits = std::array<char16_t, 11>;
// n in decimal as QString::number writes it; the text lies in digits. Lines are built from
// such views without a string for each number.
QStringView DecimalText(std::int32_t n, DecimalDigits &digits);

// The finder's state: the run settings the main form copies in before each run, the 100
// length lists the form fills and sorts, and the working state of the word being handled.
//
// Candidates are found through indexes of each length list (one-letter wildcards, deletions,
// letters in any order), built on first use after a list or the settings changed, so a word costs
// time in proportion to its own length and its matches, not to the size of the lists. Every
// candidate is then classified exactly and the matches keep the lists' order.
class TMinimalPairsWork final
{
public:
    TMinimalPairsWork();
    ~TMinimalPairsWork();
    TMinimalPairsWork(const TMinimalPairsWork &) = delete;
    TMinimalPairsWork &operator=(const TMinimalPairsWork &) = delete;

    // Run settings.
    int match_start = 1;
    QString end_letters;
    QChar separator_char = u',';
    bool insertions_wanted = true;
    bool swaps_wanted = true;
    bool one_letter_wanted = true;
    bool anagrams_wanted = false;
    bool show_frequencies = true;
    bool show_rule = true;
    bool stop_pressed = false;

    // Working state.
    QString current_line;
    int first_difference = no_difference;
    std::uint8_t current_rule = rule_none;
    // Shows the word being handled (the status bar's last panel); may be empty.
    std::function<void(const QString &)> word_panel;

    // The list of the words of exactly `length` letters (1 to 100), in the main form's order.
    // The mutable form marks the list's index stale: fill and sort the lists before the run.
    QList<word_and_freq> &length_lists(int length);
    const QList<word_and_freq> &length_lists(int length) const;
    void ClearLengthLists();

    // Compares word with its neighbours and leaves its line in `current_line` (empty when
    // nothing matched). Yields to the message loop every few milliseconds; once
    // `stop_pressed` is set it compares nothing more. Always returns true.
    bool FindMinimalPairsOfWord(int min_word_length, const word_and_freq &word);

    // The rule code of a pair (same_length: both have the same number of letters; otherwise
    // they differ by one). Sets `first_difference`.
    std::uint8_t ClassifyPair(bool same_length, const word_and_freq &word,
                              const word_and_freq &neighbour);
    void CheckInsertion(const word_and_freq &word, const word_and_freq &neighbour);
    void CheckSwap(const word_and_freq &word, const word_and_freq &neighbour);
    void CheckOneLetterDifference(const word_and_freq &word, const word_and_freq &neighbour);
    void CheckAnagram(const word_and_freq &word, const word_and_freq &neighbour);
    // Positions from `match_start` to length (1-based) at which a and b differ; counting stops
    // once the count exceeds limit.
    int CountMismatches(QStringView a, QStringView b, int length, int limit) const;
    void AddMatchToLine(const word_and_freq &word, const word_and_freq &neighbour);

private:
    struct KeyedWord;
    struct KeyTable;
    struct ListIndex;
    // Hashes of the first 0 to n letters of a key's text (at most max_word_length + 1).
    using PrefixHashes = std::array<std::uint64_t, max_word_length + 2>;

    int start() const { return match_start < 1 ? 1 : match_start; }
    const ListIndex &indexOf(int length);
    void classifyCandidates(bool same_length, const word_and_freq &word,
                            const QList<word_and_freq> &list);
    void yieldNow();

    std::array<QList<word_and_freq>, max_word_length + 1> m_lists;
    std::array<std::unique_ptr<ListIndex>, max_word_length + 1> m_index;
    std::vector<std::int32_t> m_candidates;
    std::array<std::vector<KeyedWord>, 4> m_keys;
    PrefixHashes m_prefix{};
    std::u16string m_sortA, m_sortB;
    ThrottledYield m_throttle;
    std::uint32_t m_yieldCounter = 0;
};

} // namespace duomatch
