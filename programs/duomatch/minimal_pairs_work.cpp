#include "programs/duomatch/minimal_pairs_work.h"

#include "platform/system/globals.h"

#include <algorithm>
#include <bit>
#include <string>

namespace duomatch {
namespace {

// Polynomial string hashes modulo 2^64 (the machine's own wrap-around, an odd base). Equal keys
// only nominate candidates: every candidate is compared letter by letter afterwards, so a
// collision costs time, never a wrong line; keys are at most 101 letters, far too short for the
// known colliding families of such hashes.
constexpr std::uint64_t kBase = 0x1F3D5B79A2C4E687ull;
// Letters hash as code unit + 1 so that a leading zero still counts; the wildcard lies
// beyond every code unit.
constexpr std::uint64_t kWildcard = 0x10001;

constexpr std::uint64_t mulMod(std::uint64_t a, std::uint64_t b)
{
    return a * b;
}
constexpr std::uint64_t addMod(std::uint64_t a, std::uint64_t b)
{
    return a + b;
}
constexpr std::uint64_t subMod(std::uint64_t a, std::uint64_t b)
{
    return a - b;
}
std::uint64_t letterValue(QChar c)
{
    return std::uint64_t{c.unicode()} + 1;
}

// The longest key text: a word of one letter more than the longest list's words, whose
// deletions are looked up in that list.
constexpr qsizetype kLongestKey = max_word_length + 1;

// kBase^k for every exponent a key of kLongestKey letters needs.
constexpr auto kPowers = [] {
    std::array<std::uint64_t, kLongestKey + 1> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = mulMod(t[i - 1], kBase);
    return t;
}();

// prefix[i] is the hash of the first i letters of s, for i from 0 to s.size() (at most
// kLongestKey letters).
template <typename Prefix> void prefixHashes(QStringView s, Prefix &prefix)
{
    Q_ASSERT(s.size() < qsizetype(prefix.size()));
    std::uint64_t h = 0;
    prefix[0] = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        h = addMod(mulMod(h, kBase), letterValue(s[i]));
        prefix[std::size_t(i) + 1] = h;
    }
}

std::uint64_t hashOf(QStringView s)
{
    std::uint64_t h = 0;
    for (const QChar c : s)
        h = addMod(mulMod(h, kBase), letterValue(c));
    return h;
}

// The hash of s with the letter at i replaced by the wildcard: the letter's term
// (value * kBase^(n-1-i)) is exchanged for the wildcard's.
template <typename Prefix>
std::uint64_t wildcardHash(QStringView s, const Prefix &prefix, qsizetype i)
{
    const auto n = std::size_t(s.size());
    return addMod(prefix[n],
                  mulMod(kWildcard - letterValue(s[i]), kPowers[n - 1 - std::size_t(i)]));
}

// The hash of s without the letter at i: the first i letters' hash moves down by one place,
// hash(s) - prefix[i+1] * kBase^tail + prefix[i] * kBase^tail with tail = n - 1 - i.
template <typename Prefix>
std::uint64_t deletionHash(QStringView s, const Prefix &prefix, qsizetype i)
{
    const auto n = std::size_t(s.size());
    const auto at = std::size_t(i);
    return addMod(prefix[n], mulMod(subMod(prefix[at], prefix[at + 1]), kPowers[n - 1 - at]));
}

// Deleting either of two equal neighbouring letters gives the same text: only the first
// letter of each run is deleted, so each distinct shorter text comes once.
bool firstOfRun(QStringView s, qsizetype i)
{
    return i == 0 || s[i] != s[i - 1];
}

// A key of a text's letters in any order: the sum of a mixed value of each letter, so texts
// with the same letters get the same key without sorting them.
std::uint64_t lettersKey(QStringView s)
{
    std::uint64_t sum = 0;
    for (const QChar c : s) {
        std::uint64_t x = (std::uint64_t{c.unicode()} + 1) * 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
        sum += x ^ (x >> 29);
    }
    return sum;
}

// Words are short: an insertion sort beats the general sort's set-up.
void sortedLetters(QStringView s, std::u16string &out)
{
    out.resize(static_cast<std::size_t>(s.size()));
    for (std::size_t n = 0; n < out.size(); ++n) {
        const char16_t c = s[qsizetype(n)].unicode();
        std::size_t at = n;
        for (; at > 0 && out[at - 1] > c; --at)
            out[at] = out[at - 1];
        out[at] = c;
    }
}

// The pieces of one match's text, appended to the line at once: one size check and one copy
// per piece instead of a growing append for each.
class LinePieces
{
public:
    void add(QStringView s)
    {
        Q_ASSERT(m_count < m_pieces.size());
        m_pieces[m_count++] = s;
        m_size += s.size();
    }
    void addNumber(std::int32_t n)
    {
        Q_ASSERT(m_numbers < m_digits.size());
        add(DecimalText(n, m_digits[m_numbers++]));
    }
    void appendTo(QString &s) const
    {
        const qsizetype old = s.size();
        s.resize(old + m_size);
        QChar *out = s.data() + old;
        for (std::size_t i = 0; i < m_count; ++i) {
            std::copy(m_pieces[i].begin(), m_pieces[i].end(), out);
            out += m_pieces[i].size();
        }
    }

private:
    std::array<QStringView, 12> m_pieces;
    std::array<DecimalDigits, 2> m_digits;
    std::size_t m_count = 0, m_numbers = 0;
    qsizetype m_size = 0;
};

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
};

// The list positions of the words under each key, as a flat hash table: the keys' entries
// grouped by bucket (the top bits of the mixed key) in one array, a bucket's entries in the
// order they were added. An entry keeps the key's low 32 bits as its check; two keys that
// share a bucket and those bits only nominate one more candidate.
struct TMinimalPairsWork::KeyTable
{
    struct Entry
    {
        std::uint32_t check;
        std::int32_t idx;
    };

    // Fills the table from keys, which it leaves empty (its storage kept for the next build).
    void build(std::vector<KeyedWord> &keys)
    {
        const std::size_t n = keys.size();
        const int bits = std::max(1, int(std::bit_width(n)));
        shift = 64 - bits;
        const std::size_t buckets = std::size_t{1} << bits;
        first.assign(buckets + 1, 0);
        for (const KeyedWord &k : keys)
            ++first[bucketOf(k.key) + 1];
        for (std::size_t b = 1; b <= buckets; ++b)
            first[b] += first[b - 1];
        // Placing an entry advances its bucket's start to the next bucket's start; the starts
        // are moved back by one bucket afterwards.
        entries.resize(n);
        for (const KeyedWord &k : keys)
            entries[first[bucketOf(k.key)]++] = {std::uint32_t(k.key), k.idx};
        for (std::size_t b = buckets - 1; b > 0; --b)
            first[b] = first[b - 1];
        first[0] = 0;
        entries.shrink_to_fit();
        keys.clear();
    }

    void lookUp(std::uint64_t key, std::vector<std::int32_t> &out) const
    {
        if (first.empty())
            return;
        const std::size_t b = bucketOf(key);
        const auto check = std::uint32_t(key);
        for (std::uint32_t e = first[b], end = first[b + 1]; e < end; ++e)
            if (entries[e].check == check)
                out.push_back(entries[e].idx);
    }

    std::size_t bucketOf(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
    }

    int shift = 63;
    std::vector<std::uint32_t> first;
    std::vector<Entry> entries;
};

// The keys of one length list for one comparison start. Each part is built only when a
// switched-on rule needs it:
// - exact: the letters from the start (insertions, looked up by the longer word's deletions);
// - wild: the letters from the start with one of them a wildcard (one-letter differences);
// - anag: the letters from the start in any order (swaps and anagrams);
// - del: the letters from the start, or the last letter when the start lies beyond it, each
//   with one letter deleted (insertions, looked up by the shorter word).
struct TMinimalPairsWork::ListIndex
{
    int start = 1;
    bool hasExact = false, hasWild = false, hasAnag = false, hasDel = false;
    KeyTable exact, wild, anag, del;
};

QStringView DecimalText(std::int32_t n, DecimalDigits &digits)
{
    std::size_t at = digits.size();
    auto rest = n < 0 ? 0u - std::uint32_t(n) : std::uint32_t(n);
    do {
        digits[--at] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (n < 0)
        digits[--at] = u'-';
    return QStringView(digits.data() + at, digits.data() + digits.size());
}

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
    auto &[exact, wild, anag, del] = m_keys;
    // Every word of the list has length letters: the keys' number is known before they are
    // made, and their vectors never grow by copying.
    const auto words = std::size_t(list.size());
    const auto letters = std::size_t(std::max(0, length - o + 1));
    const auto deletions = std::size_t(length - std::min(o, length) + 1);
    if (wantExact)
        exact.reserve(words);
    if (wantWild)
        wild.reserve(words * letters);
    if (wantAnag)
        anag.reserve(words);
    if (wantDel)
        del.reserve(words * deletions);
    for (qsizetype n = 0; n < list.size(); ++n) {
        yieldNow();
        const auto idx = static_cast<std::int32_t>(n);
        const QStringView word = list[n].w;
        const QStringView suffix = suffixFrom(word, o);
        if (wantExact)
            exact.push_back({hashOf(suffix), idx});
        if (wantWild && !suffix.isEmpty()) {
            prefixHashes(suffix, m_prefix);
            for (qsizetype i = 0; i < suffix.size(); ++i)
                wild.push_back({wildcardHash(suffix, m_prefix, i), idx});
        }
        if (wantAnag) {
            anag.push_back({lettersKey(suffix), idx});
        }
        if (wantDel && !word.isEmpty()) {
            const QStringView longer = suffixFrom(word, std::min<int>(o, int(word.size())));
            prefixHashes(longer, m_prefix);
            for (qsizetype i = 0; i < longer.size(); ++i)
                if (firstOfRun(longer, i))
                    del.push_back({deletionHash(longer, m_prefix, i), idx});
        }
    }
    if (wantExact) {
        index.exact.build(exact);
        index.hasExact = true;
    }
    if (wantDel) {
        index.del.build(del);
        index.hasDel = true;
    }
    if (wantWild) {
        index.wild.build(wild);
        index.hasWild = true;
    }
    if (wantAnag) {
        index.anag.build(anag);
        index.hasAnag = true;
    }
    return index;
}

bool TMinimalPairsWork::FindMinimalPairsOfWord(int min_word_length, const word_and_freq &word)
{
    current_line.truncate(0);
    const int length = int(word.w.size());
    // A run goes from the short lists to the long ones: the index two lengths below is out of
    // reach from here on, and its memory serves the next indexes (a word handled out of that
    // order has it rebuilt).
    if (length >= 3 && length - 2 <= max_word_length)
        m_index[std::size_t(length - 2)].reset();
    // No list holds a neighbour of a longer word.
    if (length > kLongestKey)
        return true;
    const int o = start();
    const QStringView suffix = suffixFrom(word.w, o);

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
                prefixHashes(suffix, m_prefix);
                for (qsizetype p = 0; p < suffix.size(); ++p)
                    index.wild.lookUp(wildcardHash(suffix, m_prefix, p), m_candidates);
            }
            if (swaps_wanted || anagrams_wanted) {
                index.anag.lookUp(lettersKey(suffix), m_candidates);
            }
        } else {
            if (!insertions_wanted)
                continue;
            const ListIndex &index = indexOf(i);
            if (i > length) {
                index.del.lookUp(hashOf(suffix), m_candidates);
            } else if (length > 0) {
                const QStringView longer = suffixFrom(word.w, std::min(o, length));
                prefixHashes(longer, m_prefix);
                for (qsizetype p = 0; p < longer.size(); ++p)
                    if (firstOfRun(longer, p))
                        index.exact.lookUp(deletionHash(longer, m_prefix, p), m_candidates);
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
    const QStringView from_s = suffixFrom(s, o);
    const QStringView from_l = suffixFrom(l, std::min(o, k + 1));
    // Most candidates are the shorter word with one letter put in: then no sorting is needed.
    if (from_l.size() == from_s.size() + 1) {
        qsizetype i = 0;
        while (i < from_s.size() && from_s[i] == from_l[i])
            ++i;
        if (from_s.sliced(i) == from_l.sliced(i + 1))
            return rule_insert;
    }
    std::u16string &ss = m_sortA;
    std::u16string &sl = m_sortB;
    sortedLetters(from_s, ss);
    sortedLetters(from_l, sl);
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
    LinePieces pieces;
    if (first) {
        pieces.add(word.w);
        pieces.add(u"\t");
        if (show_frequencies) {
            pieces.add(u"(");
            pieces.addNumber(word.f);
            pieces.add(u")\t");
        }
    } else {
        pieces.add(QStringView(&separator_char, 1));
    }
    pieces.add(neighbour.w);
    if (show_frequencies) {
        pieces.add(u"(");
        pieces.addNumber(neighbour.f);
        pieces.add(u")");
    }
    if (show_rule) {
        pieces.add(u"[");
        pieces.add(rule_names[current_rule]);
        pieces.add(u"]");
    }
    if (!first)
        pieces.add(u" ");
    pieces.appendTo(current_line);
}

} // namespace duomatch
