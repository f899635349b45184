/*
 * Walks the length lists of a finder it only reads and builds one text line of matches for each
 * word. Every word goes to findMinimalPairsOfWord, which visits the neighbouring lists, has
 * classifyPair number the relation and adds the pair if its rule is wanted. The steps share state,
 * so classifyPair must run first: checkInsertion starts from the first_difference it leaves, and
 * addMatchToLine picks the label by rule. The finder is held by reference, so it must outlive the
 * object and stay unchanged during a run.
 */
#pragma once

// A plain implementation of the pair rules for comparison with the indexed finder: every word
// is compared with every word of the neighbouring lists, letters are counted in tables, and
// the rules are applied step by step as they are stated. Slow on purpose; for tests only.

#include "programs/duomatch/minimal_pairs_work.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace duomatchtest {

class ReferencePairFinder
{
public:
    // Reads the settings and the length lists of finder.
    explicit ReferencePairFinder(const duomatch::TMinimalPairsWork &finder) : s(finder) {}

    // The lines of a whole run: lengths from min_word_length to 100, words in list order.
    QStringList run(int min_word_length)
    {
        QStringList lines;
        for (int len = std::max(1, min_word_length); len <= duomatch::max_word_length; ++len)
            for (const auto &word : s.length_lists(len)) {
                findMinimalPairsOfWord(min_word_length, word);
                if (!line.isEmpty())
                    lines.append(line);
            }
        return lines;
    }

    // Holds the matches of the latest word only; run copies it out before the next word clears it.
    QString line;
    // One-based position of the first unequal letter, or 1000 for none, a value beyond any word
    // length.
    int first_difference = 1000;
    // 0 insertion, 1 swap, 2 one letter, 3 anagram, 4 no pair. The numbers also index the labels
    // in addMatchToLine.
    int rule = 4;

private:
    using Word = duomatch::word_and_freq;
    using Table = std::map<int, int>;

    // Raised to 1 so that the p - 1 used on the letters never falls below 0.
    int start() const { return std::max(1, s.match_start); }

    void findMinimalPairsOfWord(int min_word_length, const Word &word)
    {
        line.clear();
        const int len = int(word.w.size());
        for (int i = len - 1; i <= len + 1; ++i) {
            // The minimum bounds the neighbour lists too: with 4, cart skips the list of length 3.
            // The other tests keep the index within the lists for words of 1 and of the greatest
            // length.
            if (i < min_word_length || i < 1 || i > duomatch::max_word_length)
                continue;
            for (const Word &v : s.length_lists(i)) {
                // Skips the word itself and its exact duplicates alike. The same word with another
                // frequency goes on and is classified as a swap with no mismatch.
                if (v.w == word.w && v.f == word.f)
                    continue;
                rule = classifyPair(i == len, word, v);
                switch (rule) {
                case 0:
                    checkInsertion(word, v);
                    break;
                case 1:
                    if (s.swaps_wanted)
                        addMatchToLine(word, v);
                    break;
                case 2:
                    if (s.one_letter_wanted && countMismatches(word.w, v.w, len, 1) <= 1)
                        addMatchToLine(word, v);
                    break;
                case 3:
                    if (s.anagrams_wanted)
                        addMatchToLine(word, v);
                    break;
                default:
                    break;
                }
            }
        }
    }

    // Table entries absent from both tables are zero in both, so comparing over the keys
    // present gives the same answer as comparing every code value of the range.
    static std::set<int> keysIn(const Table &a, const Table &b, int lowest, int highest)
    {
        // The tables are compared only over this set, so codes outside the given range have no say
        // in the result.
        std::set<int> keys;
        for (const auto &t : {a, b})
            for (const auto &[c, n] : t)
                if (c >= lowest && c <= highest)
                    keys.insert(c);
        return keys;
    }
    static int at(const Table &t, int c)
    {
        const auto it = t.find(c);
        return it == t.end() ? 0 : it->second;
    }

    // Counts letters from the start position and compares the counts. Cart and crat differ at two
    // places with equal counts, giving 1; cart and card differ at one place and in the counts of t
    // and d, giving 2.
    int classifyPair(bool sameLength, const Word &word, const Word &neighbour)
    {
        const int o = start();
        int mismatches = 0, differing = 0;
        first_difference = 1000;
        Table a, b;
        if (sameLength) {
            const QString &w = word.w, &v = neighbour.w;
            // If the start lies beyond the word, the range stays empty and no mismatch is counted,
            // so the pair ends as 1: bat and dog are a swap with start 5.
            int lowest = 65535, highest = 32;
            for (int p = o; p <= w.size(); ++p) {
                const int x = w[p - 1].unicode(), y = v[p - 1].unicode();
                ++a[x];
                ++b[y];
                if (x != y) {
                    lowest = std::min({lowest, x, y});
                    highest = std::max({highest, x, y});
                    if (++mismatches == 1)
                        first_difference = p;
                    // Three mismatches leave only the anagram rule. When that is wanted the loop
                    // must go on, as the counts need every letter.
                    if (mismatches > 2 && !s.anagrams_wanted)
                        return 4;
                } else {
                    lowest = std::min(lowest, x);
                    highest = std::max(highest, x);
                }
            }
            for (const int c : keysIn(a, b, lowest, highest))
                if (at(a, c) != at(b, c) && ++differing > 2)
                    return 4;
            if (differing == 0)
                return mismatches > 2 ? 3 : 1;
            // Two mismatches can also come with two unequal counts, as in aa and bb; that is no
            // pair.
            return mismatches == 1 ? 2 : 4;
        }
        const bool wordLonger = word.w.size() > neighbour.w.size();
        const QString &sh = wordLonger ? neighbour.w : word.w;
        const QString &lo = wordLonger ? word.w : neighbour.w;
        for (int p = o; p <= sh.size(); ++p) {
            ++a[sh[p - 1].unicode()];
            ++b[lo[p - 1].unicode()];
            if (sh[p - 1] != lo[p - 1] && ++mismatches == 1)
                first_difference = p;
        }
        // Starts at the end of the shorter word and not at the start position, so the longer
        // word's last letter is counted even when the start lies beyond it.
        for (int p = int(sh.size()) + 1; p <= lo.size(); ++p)
            ++b[lo[p - 1].unicode()];
        // One inserted letter changes one count. Order is not looked at: cat and tact give 0 here,
        // and checkInsertion then rejects them because c does not meet a.
        for (const int c : keysIn(a, b, 0, 65535))
            if (at(a, c) != at(b, c) && ++differing > 1)
                return 4;
        return 0;
    }

    void checkInsertion(const Word &word, const Word &neighbour)
    {
        if (!s.insertions_wanted)
            return;
        const bool wordLonger = word.w.size() > neighbour.w.size();
        const QString &sh = wordLonger ? neighbour.w : word.w;
        const QString &lo = wordLonger ? word.w : neighbour.w;
        const int k = int(sh.size());
        // With no mismatch the extra letter is the last one, and p = k + 1 leaves the loop below
        // nothing to do.
        const int p = first_difference == 1000 ? k + 1 : first_difference;
        // From the first difference on, the shorter word must equal the longer one shifted by a
        // letter. Cat and cart differ at 3, and t then meets the t at index 3.
        for (int q = p; q <= k; ++q)
            if (sh[q - 1] != lo[q])
                return;
        // Takes effect only for a letter added at the end: with s ignored, cat and cats are no
        // pair, but pas and pass remain one because their last letters are equal.
        if (sh[k - 1] != lo[k] && s.end_letters.contains(lo[k]))
            return;
        addMatchToLine(word, neighbour);
    }

    // Stops at limit + 1, so the result tells whether the limit is passed, not the full count.
    // Both words need at least length letters.
    int countMismatches(const QString &a, const QString &b, int length, int limit) const
    {
        int count = 0;
        for (int p = start(); p <= length; ++p) {
            if (a[p - 1] != b[p - 1])
                ++count;
            if (count > limit)
                break;
        }
        return count;
    }

    void addMatchToLine(const Word &word, const Word &v)
    {
        static const char16_t *const names[] = {u"Insert", u"Swap", u"1-letter", u"Anag.", u"U"};
        if (rule == 4)
            return;
        QString part;
        if (s.show_frequencies)
            part += QStringLiteral("(%1)").arg(v.f);
        if (s.show_rule)
            part += QStringLiteral("[%1]").arg(QString::fromUtf16(names[rule]));
        if (line.isEmpty()) {
            line = word.w + QStringLiteral("\t");
            if (s.show_frequencies)
                line += QStringLiteral("(%1)\t").arg(word.f);
            line += v.w + part;
        } else {
            line += s.separator_char + v.w + part + QStringLiteral(" ");
        }
    }

    const duomatch::TMinimalPairsWork &s;
};

} // namespace duomatchtest
