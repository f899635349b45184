#include "programs/duomatch/minimal_pairs_work.h"

#include "platform/system/globals.h"

#include <algorithm>
#include <string>

namespace duomatch {
namespace {

// Polynomial string hashes modulo the Mersenne prime 2^61 - 1. Equal keys only nominate
// candidates: every candidate is compared letter by letter afterwards, so a collision costs
// time, never a wrong line.
constexpr std::uint64_t kMod = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t kBase = 0x1F3D5B79A2C4E687ull % kMod;
// Letters hash as code unit + 1 so that a leading zero still counts; the wildcard lies
// beyond every code unit.
constexpr std::uint64_t kWildcard = 0x10001;

__extension__ typedef unsigned __int128 uint128;

std::uint64_t mulMod(std::uint64_t a, std::uint64_t b)
{
    const uint128 p = static_cast<uint128>(a) * b;
    std::uint64_t r = (static_cast<std::uint64_t>(p) & kMod) + static_cast<std::uint64_t>(p >> 61);
    return r >= kMod ? r - kMod : r;
}
std::uint64_t addMod(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t r = a + b;
    return r >= kMod ? r - kMod : r;
}
std::uint64_t subMod(std::uint64_t a, std::uint64_t b)
{
    return a >= b ? a - b : a + kMod - b;
}
std::uint64_t letterValue(QChar c)
{
    return std::uint64_t{c.unicode()} + 1;
}

// kBase^k; keys are at most 100 letters long, longer ones are computed on demand.
std::uint64_t power(qsizetype k)
{
    static const std::vector<std::uint64_t> table = [] {
        std::vector<std::uint64_t> t{1};
        while (t.size() <= std::size_t(max_word_length) + 1)
            t.push_back(mulMod(t.back(), kBase));
        return t;
    }();
    if (k < qsizetype(table.size()))
        return table[std::size_t(k)];
    std::uint64_t p = table.back();
    for (qsizetype i = qsizetype(table.size()) - 1; i < k; ++i)
        p = mulMod(p, kBase);
    return p;
}

// prefix[i] is the hash of the first i letters of s.
void prefixHashes(QStringView s, std::vector<std::uint64_t> &prefix)
{
    prefix.assign(static_cast<std::size_t>(s.size()) + 1, 0);
    for (qsizetype i = 0; i < s.size(); ++i)
        prefix[static_cast<std::size_t>(i) + 1] =
            addMod(mulMod(prefix[static_cast<std::size_t>(i)], kBase), letterValue(s[i]));
}

std::uint64_t hashOf(QStringView s)
{
    std::uint64_t h = 0;
    for (const QChar c : s)
        h = addMod(mulMod(h, kBase), letterValue(c));
    return h;
}

// The hash of s with the letter at i replaced by the wildcard.
std::uint64_t wildcardHash(QStringView s, const std::vector<std::uint64_t> &prefix, qsizetype i)
{
    const std::uint64_t weight = power(s.size() - 1 - i);
    return addMod(subMod(prefix.back(), mulMod(letterValue(s[i]), weight)),
                  mulMod(kWildcard, weight));
}

// The hash of s without the letter at i.
std::uint64_t deletionHash(QStringView s, const std::vector<std::uint64_t> &prefix, qsizetype i)
{
    const auto at = [&](qsizetype k) { return prefix[static_cast<std::size_t>(k)]; };
    const qsizetype tail = s.size() - 1 - i;
    const std::uint64_t rest = subMod(at(s.size()), mulMod(at(i + 1), power(tail)));
    return addMod(mulMod(at(i), power(tail)), rest);
}

// Deleting either of two equal neighbouring letters gives the same text: only the first
// letter of each run is deleted, so each distinct shorter text comes once.
bool firstOfRun(QStringView s, qsizetype i)
{
    return i == 0 || s[i] != s[i - 1];
}

void sortedLetters(QStringView s, std::u16string &out)
{
    out.assign(reinterpret_cast<const char16_t *>(s.utf16()), static_cast<std::size_t>(s.size()));
    std::sort(out.begin(), out.end());
}

// The letters of a word from position start (1-based) on; empty when start is past its end.
QStringView suffixFrom(QStringView s, int start)
{
    return start - 1 >= s.size() ? QStringView() : s.sliced(start - 1);
}

} // namespace

struct TMinimalPairsWork::KeyedWord
{
    std::uint64_t key;
    std::int32_t idx;
    friend bool operator<(const KeyedWord &a, const KeyedWord &b)
    {
        return a.key != b.key ? a.key < b.key : a.idx < b.idx;
    }
};

// The keys of one length list for one comparison start. Each part is built only when a
// switched-on rule needs it:
// - exact: the letters from the start (insertions, looked up by the longer word's deletions);
// - wild: the letters from the start with one of them a wildcard (one-letter differences);
// - anag: the letters from the start, sorted (swaps and anagrams);
// - del: the letters from the start, or the last letter when the start lies beyond it, each
//   with one letter deleted (insertions, looked up by the shorter word).
struct TMinimalPairsWork::ListIndex
{
    int start = 1;
    bool hasExact = false, hasWild = false, hasAnag = false, hasDel = false;
    std::vector<KeyedWord> exact, wild, anag, del;

    void lookUp(const std::vector<KeyedWord> &keys, std::uint64_t key,
                std::vector<std::int32_t> &out) const
    {
        auto it = std::lower_bound(keys.begin(), keys.end(), KeyedWord{key, -1});
        for (; it != keys.end() && it->key == key; ++it)
            out.push_back(it->idx);
    }
};

TMinimalPairsWork::TMinimalPairsWork() = default;
TMinimalPairsWork::~TMinimalPairsWork() = default;

QList<word_and_freq> &TMinimalPairsWork::length_lists(int length)
{
    Q_ASSERT(length >= 1 && length <= max_word_length);
    const auto i = static_cast<std::size_t>(std::clamp(length, 1, max_word_length));
    m_index[i].reset();
    return m_lists[i];
}

const QList<word_and_freq> &TMinimalPairsWork::length_lists(int length) const
{
    return m_lists[static_cast<std::size_t>(std::clamp(length, 1, max_word_length))];
}

void TMinimalPairsWork::ClearLengthLists()
{
    for (int i = 1; i <= max_word_length; ++i)
        length_lists(i).clear();
}

void TMinimalPairsWork::yieldNow()
{
    if ((++m_yieldCounter & 63u) == 0)
        m_throttle();
}

const TMinimalPairsWork::ListIndex &TMinimalPairsWork::indexOf(int length)
{
    auto &slot = m_index[static_cast<std::size_t>(length)];
    const int o = start();
    if (!slot || slot->start != o)
        slot = std::make_unique<ListIndex>(ListIndex{o});
    ListIndex &index = *slot;
    const bool wantExact = insertions_wanted && !index.hasExact;
    const bool wantDel = insertions_wanted && !index.hasDel;
    const bool wantWild = one_letter_wanted && !index.hasWild;
    const bool wantAnag = (swaps_wanted || anagrams_wanted) && !index.hasAnag;
    if (!wantExact && !wantDel && !wantWild && !wantAnag)
        return index;

    const QList<word_and_freq> &list = m_lists[static_cast<std::size_t>(length)];
    std::u16string &sorted = m_sortA;
    for (qsizetype n = 0; n < list.size(); ++n) {
        yieldNow();
        const auto idx = static_cast<std::int32_t>(n);
        const QStringView word = list[n].w;
        const QStringView suffix = suffixFrom(word, o);
        if (wantExact)
            index.exact.push_back({hashOf(suffix), idx});
        if (wantWild && !suffix.isEmpty()) {
            prefixHashes(suffix, m_hashes);
            for (qsizetype i = 0; i < suffix.size(); ++i)
                index.wild.push_back({wildcardHash(suffix, m_hashes, i), idx});
        }
        if (wantAnag) {
            sortedLetters(suffix, sorted);
            index.anag.push_back({hashOf(QStringView(sorted)), idx});
        }
        if (wantDel && !word.isEmpty()) {
            const QStringView longer = suffixFrom(word, std::min<int>(o, int(word.size())));
            prefixHashes(longer, m_hashes);
            for (qsizetype i = 0; i < longer.size(); ++i)
                if (firstOfRun(longer, i))
                    index.del.push_back({deletionHash(longer, m_hashes, i), idx});
        }
    }
    const auto finish = [](std::vector<KeyedWord> &keys, bool &has) {
        std::sort(keys.begin(), keys.end());
        keys.shrink_to_fit();
        has = true;
    };
    if (wantExact)
        finish(index.exact, index.hasExact);
    if (wantDel)
        finish(index.del, index.hasDel);
    if (wantWild)
        finish(index.wild, index.hasWild);
    if (wantAnag)
        finish(index.anag, index.hasAnag);
    return index;
}

bool TMinimalPairsWork::FindMinimalPairsOfWord(int min_word_length, const word_and_freq &word)
{
    current_line.clear();
    const int length = int(word.w.size());
    const int o = start();
    const QStringView suffix = suffixFrom(word.w, o);
    std::u16string &sorted = m_sortA;

    for (const int i : {length - 1, length, length + 1}) {
        if (i < min_word_length || i < 1 || i > max_word_length || stop_pressed)
            continue;
        const QList<word_and_freq> &list = m_lists[static_cast<std::size_t>(i)];
        if (list.isEmpty())
            continue;
        m_candidates.clear();
        if (i == length) {
            if (!one_letter_wanted && !swaps_wanted && !anagrams_wanted)
                continue;
            const ListIndex &index = indexOf(i);
            if (one_letter_wanted && !suffix.isEmpty()) {
                prefixHashes(suffix, m_hashes);
                for (qsizetype p = 0; p < suffix.size(); ++p)
                    index.lookUp(index.wild, wildcardHash(suffix, m_hashes, p), m_candidates);
            }
            if (swaps_wanted || anagrams_wanted) {
                sortedLetters(suffix, sorted);
                index.lookUp(index.anag, hashOf(QStringView(sorted)), m_candidates);
            }
        } else {
            if (!insertions_wanted)
                continue;
            const ListIndex &index = indexOf(i);
            if (i > length) {
                index.lookUp(index.del, hashOf(suffix), m_candidates);
            } else if (length > 0) {
                const QStringView longer = suffixFrom(word.w, std::min(o, length));
                prefixHashes(longer, m_hashes);
                for (qsizetype p = 0; p < longer.size(); ++p)
                    if (firstOfRun(longer, p))
                        index.lookUp(index.exact, deletionHash(longer, m_hashes, p), m_candidates);
            }
        }
        std::sort(m_candidates.begin(), m_candidates.end());
        m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()),
                           m_candidates.end());
        classifyCandidates(i == length, word, list);
    }
    return true;
}

void TMinimalPairsWork::classifyCandidates(bool same_length, const word_and_freq &word,
                                           const QList<word_and_freq> &list)
{
    for (const std::int32_t idx : m_candidates) {
        if (stop_pressed)
            return;
        yieldNow();
        const word_and_freq &neighbour = list[idx];
        if (neighbour.f == word.f && neighbour.w == word.w)
            continue;
        current_rule = ClassifyPair(same_length, word, neighbour);
        switch (current_rule) {
        case rule_insert:
            CheckInsertion(word, neighbour);
            break;
        case rule_swap:
            CheckSwap(word, neighbour);
            break;
        case rule_one_letter:
            CheckOneLetterDifference(word, neighbour);
            break;
        case rule_anagram:
            CheckAnagram(word, neighbour);
            break;
        default:
            break;
        }
    }
}

// Counts every code unit exactly, including those below 32 (the run leaves words holding
// such letters out before they reach the lists).
std::uint8_t TMinimalPairsWork::ClassifyPair(bool same_length, const word_and_freq &word,
                                             const word_and_freq &neighbour)
{
    first_difference = no_difference;
    const int o = start();
    if (same_length) {
        const QStringView w = word.w;
        const QStringView v = neighbour.w;
        const int n = int(std::min(w.size(), v.size()));
        int mismatches = 0;
        int second = 0;
        for (int p = o; p <= n; ++p) {
            if (w[p - 1] == v[p - 1])
                continue;
            ++mismatches;
            if (mismatches == 1)
                first_difference = p;
            else if (mismatches == 2)
                second = p;
            else if (!anagrams_wanted)
                return rule_none;
        }
        if (mismatches == 0)
            return rule_swap;
        if (mismatches == 1)
            return rule_one_letter;
        if (mismatches == 2) {
            const int a = first_difference - 1;
            const int b = second - 1;
            return w[a] == v[b] && w[b] == v[a] ? rule_swap : rule_none;
        }
        sortedLetters(suffixFrom(w, o), m_sortA);
        sortedLetters(suffixFrom(v, o), m_sortB);
        return m_sortA == m_sortB ? rule_anagram : rule_none;
    }

    const bool wordLonger = word.w.size() > neighbour.w.size();
    const QStringView s = wordLonger ? QStringView(neighbour.w) : QStringView(word.w);
    const QStringView l = wordLonger ? QStringView(word.w) : QStringView(neighbour.w);
    const int k = int(s.size());
    for (int p = o; p <= k; ++p) {
        if (s[p - 1] != l[p - 1]) {
            first_difference = p;
            break;
        }
    }
    // The longer word counts from the start, or from its last letter when the start lies
    // beyond the shorter word; it must hold the shorter word's letters and one more.
    std::u16string &ss = m_sortA;
    std::u16string &sl = m_sortB;
    sortedLetters(suffixFrom(s, o), ss);
    sortedLetters(suffixFrom(l, std::min(o, k + 1)), sl);
    if (sl.size() != ss.size() + 1)
        return rule_none;
    std::size_t extra = 0;
    for (std::size_t a = 0, b = 0; b < sl.size(); ++b) {
        if (a < ss.size() && ss[a] == sl[b])
            ++a;
        else if (++extra > 1)
            return rule_none;
    }
    return rule_insert;
}

void TMinimalPairsWork::CheckInsertion(const word_and_freq &word, const word_and_freq &neighbour)
{
    if (!insertions_wanted)
        return;
    const bool wordLonger = word.w.size() > neighbour.w.size();
    const QStringView s = wordLonger ? QStringView(neighbour.w) : QStringView(word.w);
    const QStringView l = wordLonger ? QStringView(word.w) : QStringView(neighbour.w);
    if (s.isEmpty() || l.size() != s.size() + 1)
        return;
    const qsizetype k = s.size();
    const qsizetype p = first_difference == no_difference ? k + 1 : first_difference;
    if (p < 1 || p > k + 1 || s.sliced(p - 1) != l.sliced(p))
        return;
    if (s.back() != l.back() && end_letters.contains(l.back()))
        return;
    AddMatchToLine(word, neighbour);
}

void TMinimalPairsWork::CheckSwap(const word_and_freq &word, const word_and_freq &neighbour)
{
    if (swaps_wanted)
        AddMatchToLine(word, neighbour);
}

void TMinimalPairsWork::CheckOneLetterDifference(const word_and_freq &word,
                                                 const word_and_freq &neighbour)
{
    if (one_letter_wanted && CountMismatches(word.w, neighbour.w, int(word.w.size()), 1) <= 1)
        AddMatchToLine(word, neighbour);
}

void TMinimalPairsWork::CheckAnagram(const word_and_freq &word, const word_and_freq &neighbour)
{
    if (anagrams_wanted)
        AddMatchToLine(word, neighbour);
}

int TMinimalPairsWork::CountMismatches(QStringView a, QStringView b, int length, int limit) const
{
    const int last = int(std::min<qsizetype>({qsizetype(length), a.size(), b.size()}));
    int count = 0;
    for (int p = start(); p <= last && count <= limit; ++p)
        if (a[p - 1] != b[p - 1])
            ++count;
    return count;
}

void TMinimalPairsWork::AddMatchToLine(const word_and_freq &word, const word_and_freq &neighbour)
{
    if (word_panel)
        word_panel(word.w);
    if (current_rule >= rule_none)
        return;
    const bool first = current_line.isEmpty();
    if (first) {
        current_line += word.w;
        current_line += u'\t';
        if (show_frequencies) {
            current_line += u'(';
            current_line += QString::number(word.f);
            current_line += u")\t";
        }
    } else {
        current_line += separator_char;
    }
    current_line += neighbour.w;
    if (show_frequencies) {
        current_line += u'(';
        current_line += QString::number(neighbour.f);
        current_line += u')';
    }
    if (show_rule) {
        current_line += u'[';
        current_line += rule_names[current_rule];
        current_line += u']';
    }
    if (!first)
        current_line += u' ';
}

} // namespace duomatch
