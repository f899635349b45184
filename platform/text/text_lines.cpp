/*
 * Splits text into lines and finds or counts line ends, taking CR LF, CR and LF as one end each.
 * The splitters work on a whole text, while the counter takes bytes in pieces and carries how the
 * last piece ended. In both, a final line without a break still counts, and a final break opens no
 * further line.
 */
#include "platform/text/text_lines.h"

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lx::text {

std::vector<QStringView> LineViewsOf(QStringView text, bool *endsWithBreak)
{
    std::vector<QStringView> lines;
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // The first comparison alone dismisses nearly all characters.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        // The views point into the caller's text, so they last only as long as its buffer.
        // "a\n\nb" gives "a", "" and "b".
        lines.emplace_back(s + from, i - from);
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (endsWithBreak)
        *endsWithBreak = n > 0 && from == n;
    if (from < n)
        lines.emplace_back(s + from, n - from);
    return lines;
}

QStringList LinesOf(QStringView text)
{
    QStringList lines;
    for (const QStringView line : LineViewsOf(text))
        lines.append(line.toString());
    return lines;
}

const char *FirstLineBreak(const char *from, const char *end)
{
    const char *p = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // The lowest set bit is the earliest byte in memory.
        if (hits)
            return p + std::countr_zero(hits);
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    // Equals end when there is no break.
    return p;
}

void LineCounter::Add(QByteArrayView piece)
{
    const char *p = piece.data();
    const qsizetype n = piece.size();
    // An empty piece leaves the state alone, so a CR before it still pairs with an LF after it.
    if (n == 0)
        return;
    // A CR ending the last piece and an LF starting this one are one line end, counted already.
    qsizetype i = m_endsWithCR && p[0] == '\n' ? 1 : 0;
    qint64 lf = 0, cr = 0, crlf = 0;
#ifdef __SSE2__
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    // Line ends are LFs, plus CRs not followed by an LF: counted as LF + CR - CR LF.
    for (; n - i >= 17; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned l = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
        const unsigned r = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
        if (!(l | r))
            continue;
        // This load reaches byte i + 16, which is why the loop needs 17 bytes left.
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 1));
        lf += std::popcount(l);
        cr += std::popcount(r);
        crlf += std::popcount(r & unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lfs))));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            ++lf;
        } else if (p[i] == '\r') {
            ++cr;
            // A CR in the last place counts at once; m_endsWithCR makes the next piece skip its
            // LF.
            if (i + 1 < n && p[i + 1] == '\n')
                ++crlf;
        }
    }
    // "a\r\nb\r" has 1 LF, 2 CRs and 1 pair: 2 line ends.
    m_breaks += lf + cr - crlf;
    m_any = true;
    m_endsWithCR = p[n - 1] == '\r';
    m_endsWithBreak = m_endsWithCR || p[n - 1] == '\n';
}

qint64 LineCounter::Lines() const
{
    return m_breaks + (m_any && !m_endsWithBreak ? 1 : 0);
}

} // namespace lx::text
