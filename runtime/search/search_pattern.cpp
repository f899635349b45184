/*
 * Turns a work-form search word into a list of pieces and finds where that list matches in UTF-16
 * text. compile fixes the pieces, the open ends and the units a match can start with; matching
 * only reads them. findNext goes from one possible start to the next through nextAnchor and the
 * two unit scanners, matchAt checks the boundary at the start, and matchFrom walks the pieces,
 * calling itself after a wildcard. What changes between calls is the caller's scratch, which is
 * valid for one pattern over one text.
 */
#include "runtime/search/search_pattern.h"

#include <algorithm>
#include <cstring>
#include <unicode/utf16.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lxsearch {

qsizetype FindAnyUnit(const char16_t *text, qsizetype n, qsizetype from, const char16_t *units,
                      int unitCount)
{
    qsizetype i = from;
#ifdef __SSE2__
    if (unitCount >= 1 && unitCount <= 4) {
        __m128i v[4];
        // All four vectors are filled: with fewer units the last one is repeated, so {c, C} is
        // compared as c, C, C, C.
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_set1_epi16(static_cast<short>(units[std::min(k, unitCount - 1)]));
        for (; i + 8 <= n; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
            __m128i m = _mm_or_si128(_mm_cmpeq_epi16(x, v[0]), _mm_cmpeq_epi16(x, v[1]));
            m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(x, v[2]), _mm_cmpeq_epi16(x, v[3])));
            // The mask has two bits per 16-bit unit, so the bit number is halved: a first hit in
            // unit 3 sets bits 6 and 7, ctz gives 6, and the result is i + 3.
            const int mask = _mm_movemask_epi8(m);
            if (mask)
                return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < unitCount; ++k)
            if (text[i] == units[k])
                return i;
    return n;
}

qsizetype FindUnitPair(const char16_t *text, qsizetype n, qsizetype from, qsizetype limit,
                       const char16_t *units, int unitCount, const char16_t *others, int otherCount,
                       qsizetype offset)
{
    const qsizetype last = std::min(limit, n - offset); // p + offset stays inside the text
    qsizetype i = from;
#ifdef __SSE2__
    if (unitCount >= 1 && unitCount <= 4 && otherCount >= 1 && otherCount <= 4) {
        __m128i a[4];
        __m128i b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = _mm_set1_epi16(static_cast<short>(units[std::min(k, unitCount - 1)]));
            b[k] = _mm_set1_epi16(static_cast<short>(others[std::min(k, otherCount - 1)]));
        }
        // The bound covers the second load too: i + 8 <= n - offset means i + offset + 8 <= n.
        for (; i + 8 <= last; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + offset));
            __m128i m = _mm_or_si128(_mm_cmpeq_epi16(x, a[0]), _mm_cmpeq_epi16(x, a[1]));
            m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(x, a[2]), _mm_cmpeq_epi16(x, a[3])));
            __m128i o = _mm_or_si128(_mm_cmpeq_epi16(y, b[0]), _mm_cmpeq_epi16(y, b[1]));
            o = _mm_or_si128(o, _mm_or_si128(_mm_cmpeq_epi16(y, b[2]), _mm_cmpeq_epi16(y, b[3])));
            const int mask = _mm_movemask_epi8(_mm_and_si128(m, o));
            if (mask)
                return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#endif
    const auto in = [](char16_t u, const char16_t *set, int count) {
        for (int k = 0; k < count; ++k)
            if (u == set[k])
                return true;
        return false;
    };
    for (; i < last; ++i)
        if (in(text[i], units, unitCount) && in(text[i + offset], others, otherCount))
            return i;
    // Places from last up to limit have no room for the second unit, so they count as searched. A
    // from beyond limit comes back unchanged, which still satisfies the caller's p >= limit test.
    return std::max(limit, from);
}

// Strips the ends, cuts the middle into pieces, then works out the units a search can look for. An
// empty word or one made only of wildcards leaves no pieces and matches nothing. Because both ends
// are stripped, an AnyRun piece is never the first or the last.
CompiledPattern CompiledPattern::compile(QStringView work, TMySearchFlags flags, int span)
{
    CompiledPattern p;
    p.m_caseSensitive = (flags & sfCaseSensitive) != 0;
    p.m_span = std::max(0, span);
    qsizetype b = 0;
    qsizetype e = work.size();
    // End wildcards lift the word boundary; span codes around them belong to them.
    while (b < e && (work[b] == QChar(kWildcardCode) || work[b] == QChar(kSpanCode))) {
        if (work[b] == QChar(kWildcardCode))
            p.m_leftOpen = true;
        ++b;
    }
    while (e > b && (work[e - 1] == QChar(kWildcardCode) || work[e - 1] == QChar(kSpanCode))) {
        if (work[e - 1] == QChar(kWildcardCode))
            p.m_rightOpen = true;
        --e;
    }
    QString literal;
    auto flush = [&] {
        if (literal.isEmpty())
            return;
        PatternPiece piece;
        piece.text = p.m_caseSensitive ? literal : UpperKeepingPositions(literal);
        p.m_pieces.push_back(std::move(piece));
        literal.clear();
    };
    auto push = [&](PatternPiece::Kind kind) {
        flush();
        // Wildcards in a row become one, so together they still cover at most m_span units. The
        // flush has to come first: in "a*b*c" the pending b would otherwise not be in the list
        // yet, and the second wildcard would be dropped.
        if (kind == PatternPiece::Kind::AnyRun && !p.m_pieces.empty() &&
            p.m_pieces.back().kind == PatternPiece::Kind::AnyRun)
            return;
        PatternPiece piece;
        piece.kind = kind;
        p.m_pieces.push_back(std::move(piece));
    };
    for (qsizetype i = b; i < e; ++i) {
        switch (work[i].unicode()) {
        case kWildcardCode:
            push(PatternPiece::Kind::AnyRun);
            break;
        case kAnyCharCode:
            push(PatternPiece::Kind::AnyChar);
            break;
        case kNumberCode:
            push(PatternPiece::Kind::Number);
            break;
        // The wildcard between two span codes does the work: "a~b" arrives as a, U+0015, U+001D,
        // U+0015, b and gives Literal, AnyRun, Literal.
        case kSpanCode:
            break;
        default:
            literal += work[i];
            break;
        }
    }
    flush();
    // The first literal's last unit narrows the starts looked for; a surrogate there may belong
    // to a pair upper-cased as a whole, so it is not used.
    const bool literalFirst =
        !p.m_pieces.empty() && p.m_pieces.front().kind == PatternPiece::Kind::Literal;
    const char16_t lastOfFirst = literalFirst && p.m_pieces.front().text.size() >= 2
                                     ? p.m_pieces.front().text.back().unicode()
                                     : char16_t(0);
    const bool wantLast = lastOfFirst != 0 && !U16_IS_SURROGATE(lastOfFirst);
    for (std::size_t k = 0; k < p.m_pieces.size(); ++k) {
        PatternPiece &piece = p.m_pieces[k];
        if (piece.kind != PatternPiece::Kind::Literal)
            continue;
        const char16_t first = piece.text.front().unicode();
        const bool last = k == 0 && wantLast;
        if (p.m_caseSensitive) {
            piece.firstUnits.push_back(first);
            if (last)
                p.m_lastUnits.push_back(lastOfFirst);
            continue;
        }
        // Ignoring case, a surrogate at the front leaves firstUnits empty, and a wildcard before
        // this literal then tries each position instead of scanning for a unit.
        const bool firstKnown = !U16_IS_SURROGATE(first);
        if (!firstKnown && !last)
            continue;
        const char16_t *units = nullptr;
        if (firstKnown) {
            const int count = UnitsUpperCasingTo(first, &units);
            piece.firstUnits.assign(units, units + count);
        }
        if (last) {
            const int count = UnitsUpperCasingTo(lastOfFirst, &units);
            p.m_lastUnits.assign(units, units + count);
        }
        // The vector scans hold four units, so a longer list is dropped and the search does
        // without that filter.
        if (piece.firstUnits.size() > 4)
            piece.firstUnits.clear();
        if (p.m_lastUnits.size() > 4)
            p.m_lastUnits.clear();
    }
    if (literalFirst)
        p.m_firstUnits = p.m_pieces.front().firstUnits;
    // The last unit is looked for only together with a first one. For "colour" both are known and
    // m_lastOffset becomes 5.
    if (p.m_firstUnits.empty())
        p.m_lastUnits.clear();
    if (!p.m_lastUnits.empty())
        p.m_lastOffset = p.m_pieces.front().text.size() - 1;
    return p;
}

// Compares place by place, which relies on the upper-cased literal having kept its positions. A
// literal that would run past n fails before any unit is read.
bool CompiledPattern::literalAt(const PatternPiece &p, const char16_t *t, qsizetype n,
                                qsizetype pos) const
{
    const qsizetype len = p.text.size();
    if (pos + len > n)
        return false;
    const auto *lit = reinterpret_cast<const char16_t *>(p.text.utf16());
    if (m_caseSensitive)
        return std::memcmp(t + pos, lit, static_cast<std::size_t>(len) * 2) == 0;
    const char16_t *upper = UpperUnitTable();
    for (qsizetype k = 0; k < len; ++k) {
        const char16_t u = t[pos + k];
        // A full pair is upper-cased as one code point and fills two places of the literal, hence
        // the extra ++k. A lone surrogate, or a lead at the literal's last place, goes through the
        // unit table.
        if (U16_IS_LEAD(u) && k + 1 < len && pos + k + 1 < n && U16_IS_TRAIL(t[pos + k + 1])) {
            const char32_t c = UpperCodePoint(U16_GET_SUPPLEMENTARY(u, t[pos + k + 1]));
            if (U16_LEAD(c) != lit[k] || U16_TRAIL(c) != lit[k + 1])
                return false;
            ++k;
            continue;
        }
        if (upper[u] != lit[k])
            return false;
    }
    return true;
}

// pos moves through the text while start stays put for the boundary test at the end. Only AnyRun
// has a choice to make, so only it recurses; a -1 from the call tells it to try a longer run.
qsizetype CompiledPattern::matchFrom(const char16_t *t, qsizetype n, std::size_t piece,
                                     qsizetype pos, qsizetype start, const WordCharacters &wc,
                                     MatchScratch *scratch) const
{
    while (piece < m_pieces.size()) {
        const PatternPiece &p = m_pieces[piece];
        switch (p.kind) {
        case PatternPiece::Kind::Literal:
            if (!literalAt(p, t, n, pos))
                return -1;
            pos += p.text.size();
            ++piece;
            continue;
        case PatternPiece::Kind::AnyChar:
            if (pos >= n)
                return -1;
            pos += (U16_IS_LEAD(t[pos]) && pos + 1 < n && U16_IS_TRAIL(t[pos + 1])) ? 2 : 1;
            ++piece;
            continue;
        case PatternPiece::Kind::Number:
            if (pos >= n || !IsDigitUnit(t[pos]))
                return -1;
            // The whole digit run is taken and none of it is given back, so "#5" does not match
            // "125".
            while (pos < n && IsDigitUnit(t[pos]))
                ++pos;
            ++piece;
            continue;
        case PatternPiece::Kind::AnyRun: {
            // Shortest run first. A following literal is looked for directly, and the place of
            // its next occurrence is kept for later starts.
            const PatternPiece *next = piece + 1 < m_pieces.size() ? &m_pieces[piece + 1] : nullptr;
            // The run is q - pos units long, from 0 to m_span: with pos 10 and a span of 1000 the
            // next piece starts at 1010 at the latest.
            const qsizetype last = std::min<qsizetype>(n, pos + m_span);
            if (next && next->kind == PatternPiece::Kind::Literal && !next->firstUnits.empty()) {
                const auto count = static_cast<int>(next->firstUnits.size());
                for (qsizetype q = pos; q <= last;) {
                    qsizetype f = -1;
                    // The kept hit is the first at or after from, so it also answers a q between
                    // the two: with from 10 and hit 40, q 25 gives 40, while q 41 scans again. The
                    // scan runs to n rather than last, so a hit out of reach now can serve a later
                    // start; a hit of n means none is left.
                    if (scratch && scratch->from[piece] <= q && scratch->hit[piece] >= q) {
                        f = scratch->hit[piece];
                    } else {
                        f = FindAnyUnit(t, n, q, next->firstUnits.data(), count);
                        if (scratch) {
                            scratch->from[piece] = q;
                            scratch->hit[piece] = f;
                        }
                    }
                    if (f > last || f >= n)
                        return -1;
                    const qsizetype r = matchFrom(t, n, piece + 1, f, start, wc, scratch);
                    if (r >= 0)
                        return r;
                    q = f + 1;
                }
                return -1;
            }
            // Before a number, an any-character piece or a literal without first units there is
            // nothing to scan for, so each run length is tried.
            for (qsizetype q = pos; q <= last; ++q) {
                const qsizetype r = matchFrom(t, n, piece + 1, q, start, wc, scratch);
                if (r >= 0)
                    return r;
            }
            return -1;
        }
        }
    }
    // An end inside a word is refused, and a wildcard before it then goes on: "a*b" on "a bc b"
    // rejects the b at 2, which c follows, and ends at 6 after the b at 5.
    if (!m_rightOpen && pos > start && wc.wordBefore(t, n, pos) && wc.wordAt(t, n, pos))
        return -1;
    return pos;
}

qsizetype CompiledPattern::nextAnchor(const char16_t *t, qsizetype n, qsizetype from,
                                      qsizetype limit) const
{
    if (m_firstUnits.empty())
        return from;
    const auto count = static_cast<int>(m_firstUnits.size());
    if (!m_lastUnits.empty())
        return FindUnitPair(t, n, from, limit, m_firstUnits.data(), count, m_lastUnits.data(),
                            static_cast<int>(m_lastUnits.size()), m_lastOffset);
    // Passing limit as the text length makes it the answer when no start is found. The pair search
    // also needs n, because its second unit may lie beyond limit.
    return FindAnyUnit(t, limit, from, m_firstUnits.data(), count);
}

bool CompiledPattern::findNext(const char16_t *text, qsizetype n, qsizetype from,
                               const WordCharacters &wc, qsizetype *start, qsizetype *end,
                               MatchScratch *scratch, qsizetype startLimit) const
{
    // Only a different piece count resets the scratch, so a new text or another pattern needs a
    // fresh one.
    if (scratch && scratch->from.size() != m_pieces.size()) {
        scratch->from.assign(m_pieces.size(), 1);
        scratch->hit.assign(m_pieces.size(), 0); // from > hit: nothing known yet
    }
    if (m_pieces.empty())
        return false;
    const qsizetype limit = startLimit < 0 ? n : std::min(startLimit, n);
    const bool anchored = !m_firstUnits.empty() && m_firstUnits.size() <= 4;
    for (qsizetype p = from; p < limit; ++p) {
        if (anchored) {
            // An anchor is only a possible start; when matchAt refuses it, ++p resumes the search
            // one unit further on.
            p = nextAnchor(text, n, p, limit);
            if (p >= limit)
                return false;
        } else if (!m_firstUnits.empty() && std::find(m_firstUnits.begin(), m_firstUnits.end(),
                                                      text[p]) == m_firstUnits.end()) {
            continue;
        }
        const qsizetype e = matchAt(text, n, p, wc, scratch);
        if (e >= 0) {
            *start = p;
            *end = e;
            return true;
        }
    }
    return false;
}

qsizetype CompiledPattern::matchAt(const char16_t *text, qsizetype n, qsizetype p,
                                   const WordCharacters &wc, MatchScratch *scratch) const
{
    if (m_pieces.empty() || p < 0 || p >= n)
        return -1;
    if (scratch && scratch->from.size() != m_pieces.size()) {
        scratch->from.assign(m_pieces.size(), 1);
        scratch->hit.assign(m_pieces.size(), 0);
    }
    if (U16_IS_TRAIL(text[p]) && p > 0 && U16_IS_LEAD(text[p - 1]))
        return -1;
    // Between two word characters only a left-open pattern may start, as "*colour" does at 5 in
    // "watercolour".
    if (!m_leftOpen && wc.wordAt(text, n, p) && wc.wordBefore(text, n, p))
        return -1;
    return matchFrom(text, n, 0, p, p, wc, scratch);
}

} // namespace lxsearch
