#pragma once

// Runtime pieces of text selection and text markers: the kinds of select-within contexts,
// sentence ends found automatically, and blanking stretches of a buffer with their kinds.

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The type of select-within context n (1 to 28): contexts 1 to 14 (pairs 1 to 7) find sections
// to keep (type 1), contexts 15 to 28 (pairs 8 to 14) sections to cut (type 2); any other
// number 0.
int SelectWithinTypeFromNumber(int n);

// A decimal digit of any script (the digit kind of its character).
bool IsOrdinaryNumberChar(char16_t c);

// Sentence marks: full stops ". U+0589 U+06D4 U+1362 U+1803 U+1809 U+3002 U+FE52 U+FF0E
// U+FF61", question marks "? U+061F U+1367 U+2047 U+2048 U+2049 U+203D U+2E2E U+FE56 U+FF1F"
// and exclamation marks "! U+203C U+FE57 U+FF01". 8-bit text has ".", "?" and "!".
bool IsFullStopMark(char16_t c);
bool IsSentenceMark(char16_t c);

// Sentence ends by the automatic rules, from position from of text[0, n) with its kinds (which
// hold two zero words past n): "<" opens and ">" closes a tag, whose characters are skipped (a
// tag open for maxTagLength characters is dropped and reading goes on normally); a mark is no
// sentence end when it is a full stop directly followed by a digit; otherwise it ends a
// sentence when the next alphabetic character (skipping tags and characters without the
// alphabetic kind) is not lower case, or when the kinds end (a zero word, or n) first. Each
// routine gives the first sentence end at or after from, or -1.
qsizetype NextAutoFoundSentenceEndW(const char16_t *text, const std::uint16_t *kinds, qsizetype n,
                                    qsizetype from, int maxTagLength);
qsizetype NextAutoFoundSentenceEndA(const char *text, const std::uint16_t *kinds, qsizetype n,
                                    qsizetype from, int maxTagLength);

// Blanks text[from, to) (clamped to [0, n)) in buffer and kinds: blanks, kind 0x800.
void BlankStretchW(char16_t *text, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to);
void BlankStretchA(char *text, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to);

namespace lxsentence {

// The first position at or after i below n that holds "<", ".", "?", "!" or a character above
// U+007F (a byte above 0x7F in 8-bit text): every other character is passed over by the
// sentence scanner outside tags. Sixteen bytes at a time where the processor allows.
template <typename Ch> qsizetype SkipPlainCharacters(const Ch *t, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Ch, char16_t>) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
            __m128i marks = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')),
                                         _mm_cmpeq_epi16(v, _mm_set1_epi16('.')));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi16(v, _mm_set1_epi16('?')));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi16(v, _mm_set1_epi16('!')));
            const unsigned m = unsigned(
                _mm_movemask_epi8(_mm_or_si128(marks, _mm_andnot_si128(ascii, _mm_set1_epi8(-1)))));
            if (m != 0)
                return i + std::countr_zero(m) / 2;
        }
    } else {
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
            __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi8(v, _mm_set1_epi8('?')));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi8(v, _mm_set1_epi8('!')));
            const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(marks, v)));
            if (m != 0)
                return i + std::countr_zero(m);
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(t[i]));
        if (c >= 0x80 || c == u'<' || c == u'.' || c == u'?' || c == u'!')
            return i;
    }
    return n;
}

// The scanner behind the sentence-end routines: calls onEnd(markPosition) for every sentence end
// from from on, and stops when onEnd gives false. The look-ahead to the next letter is reused by
// the marks that follow, so a run of marks without letters costs one pass.
template <typename Ch, typename OnEnd>
void ScanSentenceEnds(const Ch *t, const std::uint16_t *kinds, qsizetype n, qsizetype from,
                      int maxTagLength, OnEnd onEnd)
{
    constexpr std::uint16_t kAlpha = 0x100;
    constexpr std::uint16_t kLower = 0x2;
    constexpr std::uint16_t kDigit = 0x4;
    // One step of the tag state shared by the reading and the look-ahead: true when the
    // character at i is read (outside a tag).
    struct TagState
    {
        qsizetype openAt = -1;
    };
    const auto step = [&](TagState &st, qsizetype i) {
        const Ch c = t[i];
        if (st.openAt >= 0) {
            if (c == Ch('>')) {
                st.openAt = -1;
                return false;
            }
            if (i - st.openAt < maxTagLength)
                return false;
            st.openAt = -1; // open too long: dropped, this character read normally
        }
        if (c == Ch('<')) {
            st.openAt = i;
            return false;
        }
        return true;
    };
    qsizetype memoFrom = -1; // a look-ahead from memoFrom (outside a tag) ...
    qsizetype memoAt = -1;   // ... found its letter (or the end) here
    bool memoEnds = false;
    TagState st;
    qsizetype i = std::max<qsizetype>(from, 0);
    while (i < n) {
        if (st.openAt >= 0) {
            // Inside a tag: on to its ">" (not read), or past the maximum tag length, where the
            // tag is dropped and that character is read normally.
            const qsizetype lim = std::max(i, std::min(n, st.openAt + qsizetype(maxTagLength)));
            qsizetype j = i;
            while (j < lim && t[j] != Ch('>'))
                ++j;
            if (j < lim) {
                st.openAt = -1;
                i = j + 1;
                continue;
            }
            if (lim >= n)
                return;
            st.openAt = -1;
            i = lim;
            if (t[i] == Ch('>')) {
                ++i;
                continue;
            }
        }
        i = SkipPlainCharacters(t, i, n);
        if (i >= n)
            return;
        const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(t[i]));
        if (c == u'<') {
            st.openAt = i++;
            continue;
        }
        if ((c < 0x80 && c != u'.' && c != u'?' && c != u'!') ||
            (c >= 0x80 && !IsSentenceMark(c))) {
            ++i;
            continue;
        }
        if (IsFullStopMark(c) && i + 1 < n && (kinds[i + 1] & kDigit)) {
            ++i;
            continue;
        }
        const qsizetype f = i + 1;
        if (!(memoFrom >= 0 && memoFrom <= f && f <= memoAt)) {
            TagState la;
            qsizetype j = f;
            bool ends = false;
            for (;; ++j) {
                if (j >= n || kinds[j] == 0) {
                    ends = true;
                    break;
                }
                if (step(la, j) && (kinds[j] & kAlpha))
                    break;
            }
            memoFrom = f;
            memoAt = j;
            memoEnds = ends || !(kinds[j] & kLower);
        }
        if (memoEnds) {
            if (!onEnd(i))
                return;
            i = memoAt + 1; // reading goes on after the letter
            st = TagState{};
        } else {
            ++i;
        }
    }
}

} // namespace lxsentence
