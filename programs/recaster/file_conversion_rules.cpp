// Applying the user's rules to the text of one file.
//
// Each rule's matches are found in the text as it stands before that rule (the search reads,
// never writes), and the rule's replacements are then made in one rebuilding pass sized from
// the real lengths of the matches. No filler characters enter the text and nothing is cut at a
// NUL, so the user's own U+F8FF and NUL characters survive.
//
// A run of consecutive rules that provably cannot interact is applied in one pass over the
// text: each rule is a plain whole word (letters, digits and marks only, no wildcard, no
// question), and no later rule of the run finds its word as a word of an earlier rule's
// replacement. A whole-word match is then exactly one token of the text, replacing a token
// never changes the tokens around it, and so each token is replaced by the first rule of the
// run that matches it, which is what running the rules one after another gives.

#include "platform/system/globals.h"
#include "platform/system/large_buffers.h"
#include "programs/recaster/file_conversion.h"
#include "runtime/search/char_classes.h"
#include "runtime/text/text_conversions.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {
using lxsearch::WordCharacters;

const char16_t *unitsOf(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

qsizetype unitLength(const char16_t *t, qsizetype n, qsizetype i)
{
    return (U16_IS_LEAD(t[i]) && i + 1 < n && U16_IS_TRAIL(t[i + 1])) ? 2 : 1;
}

// Calls f(start, end) for each maximal run of word characters.
template <typename F>
void forEachToken(const char16_t *t, qsizetype n, const WordCharacters &wc, F &&f)
{
    qsizetype i = 0;
    while (i < n) {
        while (i < n) {
            const char16_t u = t[i];
            if (!U16_IS_SURROGATE(u)) {
                if (wc.isWordUnit(u))
                    break;
                ++i;
            } else if (wc.wordAt(t, n, i)) {
                break;
            } else {
                i += unitLength(t, n, i);
            }
        }
        if (i >= n)
            return;
        const qsizetype s = i;
        while (i < n) {
            const char16_t u = t[i];
            if (!U16_IS_SURROGATE(u)) {
                if (!wc.isWordUnit(u))
                    break;
                ++i;
            } else if (wc.wordAt(t, n, i)) {
                i += unitLength(t, n, i);
            } else {
                break;
            }
        }
        f(s, i);
    }
}

struct Edit
{
    qsizetype offset;
    qsizetype length;
    const QString *piece;
};

// Replaces each edit's range by its piece (edits ascending, not overlapping), in the text's own
// buffer when that is safe: going forward when no edit so far has lengthened the text overall
// (writes never overtake reads), going backward into the room at the buffer's end when no
// edit so far has shortened it overall; otherwise in a new buffer.
void applyEdits(QString &text, const std::vector<Edit> &edits)
{
    bool forward = true;  // every running total of the growth <= 0
    bool backward = true; // every running total of the growth >= 0
    qsizetype size = text.size();
    for (const Edit &e : edits) {
        size += e.piece->size() - e.length;
        forward = forward && size <= text.size();
        backward = backward && size >= text.size();
    }
    const auto pieceOf = [](const Edit &e) { return unitsOf(*e.piece); };
    if (forward) {
        auto *t = reinterpret_cast<char16_t *>(text.data());
        qsizetype w = 0;
        qsizetype from = 0;
        for (const Edit &e : edits) {
            std::memmove(t + w, t + from, static_cast<std::size_t>(e.offset - from) * 2);
            w += e.offset - from;
            std::copy(pieceOf(e), pieceOf(e) + e.piece->size(), t + w);
            w += e.piece->size();
            from = e.offset + e.length;
        }
        std::memmove(t + w, t + from, static_cast<std::size_t>(text.size() - from) * 2);
        text.truncate(size);
        return;
    }
    if (backward && text.isDetached() && text.capacity() >= size) {
        // Grown into the room at the end, from the back.
        const qsizetype n = text.size();
        text.resize(size);
        auto *t = reinterpret_cast<char16_t *>(text.data());
        qsizetype end = n;
        qsizetype dst = size;
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            const qsizetype tail = end - (it->offset + it->length);
            dst -= tail;
            std::memmove(t + dst, t + it->offset + it->length, static_cast<std::size_t>(tail) * 2);
            dst -= it->piece->size();
            std::copy(pieceOf(*it), pieceOf(*it) + it->piece->size(), t + dst);
            end = it->offset;
        }
        return;
    }
    QString out = lx::LargeUninitializedString(size);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *t = unitsOf(text);
    qsizetype from = 0;
    for (const Edit &e : edits) {
        d = std::copy(t + from, t + e.offset, d);
        d = std::copy(pieceOf(e), pieceOf(e) + e.piece->size(), d);
        from = e.offset + e.length;
    }
    std::copy(t + from, t + text.size(), d);
    text = std::move(out);
}
} // namespace

void TTextConverter::ApplyWholeTextOptions()
{
    if (fcut_double_crlf)
        CutLineBreaksInsideSentences();
    if (fcut_space)
        CutSpaces();
}

void TTextConverter::ApplyTheRules()
{
    if (sws.Count() == 0)
        return;
    QString text = plain.TakeText();
    bool changed = false;
    ThrottledYield yield;
    for (int i = 0; i < sws.Count();) {
        yield();
        const int last = batchEnd(i);
        if (last > i) {
            changed |= applyRulesInOnePass(i, last, text);
            i = last + 1;
        } else {
            changed |= applyOneRule(i, text);
            ++i;
        }
    }
    Q_UNUSED(changed);
    plain.SetText(std::move(text));
}

std::int32_t TTextConverter::askConfirmation(const char16_t *chars, qsizetype n, qsizetype at)
{
    const qsizetype from = std::max<qsizetype>(0, at - 25);
    qsizetype len = std::min<qsizetype>(50, n - from);
    for (qsizetype k = 0; k < len; ++k)
        if (chars[from + k] == 0)
            len = k;
    const QString context = QString::fromUtf16(chars + from, len);
    return fOnConfirmMessage(context,
                             sws.arr[static_cast<std::size_t>(current_search_num)].original_string);
}

bool TTextConverter::applyOneRule(int i, QString &text)
{
    const TConverterParametersRec &rule = sws.arr[static_cast<std::size_t>(i)];
    const char16_t *chars = unitsOf(text);
    const qsizetype n = text.size();
    change_cp = false;
    insert_positions.clear();
    current_search_num = i;

    if (rule.params.contains(tcp_whole_string_of_words)) {
        if (rule.convert_from_left.isEmpty() || rule.convert_from_right.isEmpty())
            return false;
        const QChar open(lxsearch::kWildcardCode);
        const auto left = lxsearch::CompiledPattern::compile(open + rule.convert_from_left + open,
                                                             rule.flags, rule.asterisk_search);
        const auto right = lxsearch::CompiledPattern::compile(open + rule.convert_from_right + open,
                                                              rule.flags, rule.asterisk_search);
        qsizetype ls = 0, le = 0, rs = 0, re = 0;
        if (!left.findNext(chars, n, 0, WordChars(), &ls, &le) ||
            !right.findNext(chars, n, le, WordChars(), &rs, &re))
            return false;
        ++alterations_made;
        insert_positions.append(TInsertedTextHolder{i, 0, ls, re - ls});
    } else if (rule.params.contains(tcp_all_tags)) {
        const qsizetype before = text.size();
        WithoutMarkupInPlace(text, u'<', u'>', rule.asterisk_search);
        return text.size() != before;
    } else if (!rule.params.contains(tcp_add)) {
        ThrottledYield yield;
        PrepareFirst(chars, n, [&](const TSearchFound &found) {
            yield();
            ++alterations_made;
            if ((rule.flags & lxsearch::sfConfirm) && confirm_status < 8)
                confirm_status =
                    static_cast<std::int16_t>(askConfirmation(chars, n, found.CharIndex));
            const bool replace =
                !(rule.flags & lxsearch::sfConfirm) || confirm_status == 6 || confirm_status == 10;
            if (!replace)
                return true;
            std::int64_t number = 0;
            if (rule.number_pos > 0) {
                for (qsizetype k = found.CharIndex + rule.number_pos - 1;
                     k < n && lxsearch::IsDigitUnit(chars[k]) && number < 100000000000000000LL; ++k)
                    number = number * 10 + std::max(0, u_charDigitValue(chars[k]));
            }
            insert_positions.append(
                TInsertedTextHolder{i, number, found.CharIndex, found.HitLength});
            return true;
        });
        SearchAndDo(sws, i);
        PrepareFirst(nullptr, 0, {});
    }
    if (insert_positions.isEmpty())
        return false;
    rebuild(text, rule);
    return true;
}

void TTextConverter::rebuild(QString &text, const TConverterParametersRec &rule) const
{
    const qsizetype to = rule.convert_to.size();
    // A replacement as long as the rule's text to find, over a longer match, keeps the match's
    // line breaks and tabs (as far as there is room) and pads with spaces.
    const bool refill =
        to == rule.convert_from.size() && !rule.params.contains(tcp_whole_string_of_words);
    std::vector<QString> refills;
    std::vector<Edit> edits;
    edits.reserve(static_cast<std::size_t>(insert_positions.size()));
    if (refill)
        refills.reserve(static_cast<std::size_t>(insert_positions.size()));
    const char16_t *t = unitsOf(text);
    for (const TInsertedTextHolder &h : insert_positions) {
        if (refill && h.length > to) {
            qsizetype crs = 0, tabs = 0;
            for (qsizetype k = h.offset; k < h.offset + h.length; ++k) {
                crs += t[k] == u'\r';
                tabs += t[k] == u'\t';
            }
            QString piece = rule.convert_to;
            qsizetype room = h.length - to;
            const qsizetype c = std::min(crs, room);
            piece += QString(c, u'\r');
            room -= c;
            const qsizetype b = std::min(tabs, room);
            piece += QString(b, u'\t');
            room -= b;
            piece += QString(room, u' ');
            refills.push_back(std::move(piece));
            edits.push_back({h.offset, h.length, &refills.back()});
        } else {
            edits.push_back({h.offset, h.length, &rule.convert_to});
        }
    }
    applyEdits(text, edits);
}

bool TTextConverter::isBatchable(int i) const
{
    const TConverterParametersRec &rule = sws.arr[static_cast<std::size_t>(i)];
    if (rule.params.contains(tcp_add) || rule.params.contains(tcp_all_tags) ||
        rule.params.contains(tcp_whole_string_of_words) || (rule.flags & lxsearch::sfConfirm))
        return false;
    const lxsearch::CompiledPattern &p = sws.Compiled(i);
    if (!p.isLiteral() || p.leftOpen() || p.rightOpen())
        return false;
    for (const QChar c : p.pieces().front().text)
        if (U16_IS_SURROGATE(c.unicode()) || !WordChars().isWordUnit(c.unicode()))
            return false;
    return true;
}

int TTextConverter::batchEnd(int first) const
{
    if (!isBatchable(first))
        return first;
    int last = first;
    for (int j = first + 1; j < sws.Count() && isBatchable(j); ++j) {
        const lxsearch::CompiledPattern &pj = sws.Compiled(j);
        const QString &word = pj.pieces().front().text;
        bool interacts = false;
        for (int k = first; k < j && !interacts; ++k) {
            const QString &to = sws.arr[static_cast<std::size_t>(k)].convert_to;
            forEachToken(unitsOf(to), to.size(), WordChars(), [&](qsizetype s, qsizetype e) {
                const QStringView token = QStringView(to).sliced(s, e - s);
                if (pj.caseSensitive() ? token == word
                                       : lxsearch::UpperKeepingPositions(token) == word)
                    interacts = true;
            });
        }
        if (interacts)
            break;
        last = j;
    }
    return last;
}

namespace {
// The words of a run of rules, found by a hash taken while the text is tokenised.
class WordTable
{
public:
    struct Entry
    {
        std::uint32_t hash = 0;
        std::int32_t length = -1; // -1: empty slot
        const char16_t *word = nullptr;
        int rule = 0;
    };

    static std::uint32_t step(std::uint32_t h, char16_t u) { return (h ^ u) * 16777619u; }
    static constexpr std::uint32_t kSeed = 2166136261u;

    explicit WordTable(std::size_t words)
    {
        std::size_t size = 16;
        while (size < words * 4)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }
    bool isEmpty() const { return m_count == 0; }
    // Keeps the first rule of a word.
    void insert(const QString &word, int rule)
    {
        std::uint32_t h = kSeed;
        for (const QChar c : word)
            h = step(h, c.unicode());
        const auto *w = unitsOf(word);
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Entry &e = m_slots[i];
            if (e.length < 0) {
                e = Entry{h, static_cast<std::int32_t>(word.size()), w, rule};
                ++m_count;
                return;
            }
            if (e.hash == h && e.length == word.size() && std::equal(w, w + word.size(), e.word))
                return;
        }
    }
    // The rule of the word [t, t + length) with hash h, or -1.
    int find(std::uint32_t h, const char16_t *t, qsizetype length) const
    {
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Entry &e = m_slots[i];
            if (e.length < 0)
                return -1;
            if (e.hash == h && e.length == length && std::equal(t, t + length, e.word))
                return e.rule;
        }
    }

private:
    std::vector<Entry> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};
} // namespace

bool TTextConverter::applyRulesInOnePass(int first, int last, QString &text)
{
    WordTable exact(static_cast<std::size_t>(last - first + 1));
    WordTable folded(static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i) {
        const lxsearch::CompiledPattern &p = sws.Compiled(i);
        (p.caseSensitive() ? exact : folded).insert(p.pieces().front().text, i);
    }
    const bool useExact = !exact.isEmpty();
    const bool useFolded = !folded.isEmpty();
    const char16_t *t = unitsOf(text);
    const qsizetype n = text.size();
    const WordCharacters &wc = WordChars();
    std::vector<Edit> edits;
    std::vector<std::int64_t> hits(static_cast<std::size_t>(last - first + 1), 0);
    ThrottledYield yield;
    qsizetype i = 0;
    qsizetype nextYield = qsizetype{1} << 20;
    while (i < n) {
        if (i >= nextYield) {
            yield();
            nextYield = i + (qsizetype{1} << 20);
        }
        // Skip to the next word character.
        const char16_t u = t[i];
        if (!U16_IS_SURROGATE(u) ? !wc.isWordUnit(u) : !wc.wordAt(t, n, i)) {
            i += U16_IS_SURROGATE(u) ? unitLength(t, n, i) : 1;
            continue;
        }
        // The token, with its two hashes.
        const qsizetype s = i;
        std::uint32_t he = WordTable::kSeed;
        std::uint32_t hf = WordTable::kSeed;
        while (i < n) {
            const char16_t v = t[i];
            qsizetype step = 1;
            if (!U16_IS_SURROGATE(v)) {
                if (!wc.isWordUnit(v))
                    break;
            } else {
                if (!wc.wordAt(t, n, i))
                    break;
                step = unitLength(t, n, i);
            }
            for (qsizetype k = 0; k < step; ++k) {
                he = WordTable::step(he, t[i + k]);
                if (useFolded)
                    hf = WordTable::step(hf, lxsearch::UpperUnit(t[i + k]));
            }
            i += step;
        }
        const qsizetype len = i - s;
        int best = last + 1;
        if (useExact)
            if (const int r = exact.find(he, t + s, len); r >= 0)
                best = r;
        if (useFolded) {
            m_upperToken.resize(static_cast<std::size_t>(len));
            for (qsizetype k = 0; k < len; ++k)
                m_upperToken[static_cast<std::size_t>(k)] = lxsearch::UpperUnit(t[s + k]);
            if (const int r = folded.find(hf, m_upperToken.data(), len); r >= 0)
                best = std::min(best, r);
        }
        if (best > last)
            continue;
        edits.push_back({s, len, &sws.arr[static_cast<std::size_t>(best)].convert_to});
        ++hits[static_cast<std::size_t>(best - first)];
    }
    for (int r = first; r <= last; ++r)
        sws.AddHits(r, hits[static_cast<std::size_t>(r - first)]);
    current_search_num = last;
    change_cp = false;
    insert_positions.clear();
    alterations_made += static_cast<std::int32_t>(edits.size());
    if (edits.empty())
        return false;
    applyEdits(text, edits);
    return true;
}
