#include "platform/text/word_chars.h"

#include "platform/text/char_types.h"
#include "platform/text/codepages.h"

#include <algorithm>
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lx::text {
namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kRightQuote = u'\u2019';

} // namespace

namespace {

// A set of code units, tested with one lookup per unit of the text. next() passes over the
// units that are not in it, sixteen bytes at a time where the processor allows.
class UnitSet
{
public:
    void add(char16_t c)
    {
        if (has(c))
            return;
        m_bits[c >> 6] |= std::uint64_t(1) << (c & 63);
        if (m_count < int(m_units.size()))
            m_units[std::size_t(m_count)] = c;
        ++m_count;
    }
    bool has(char16_t c) const { return (m_bits[c >> 6] >> (c & 63)) & 1u; }

    // The first index from i on whose unit is in the set, or n.
    template <typename Ch> qsizetype next(const Ch *s, qsizetype i, qsizetype n) const
    {
#ifdef __SSE2__
        if (m_count <= int(m_units.size())) {
            constexpr qsizetype per = 16 / qsizetype(sizeof(Ch));
            while (i + per <= n) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                __m128i hit = _mm_setzero_si128();
                for (int k = 0; k < m_count; ++k) {
                    if constexpr (sizeof(Ch) == 2)
                        hit = _mm_or_si128(
                            hit,
                            _mm_cmpeq_epi16(x, _mm_set1_epi16(short(m_units[std::size_t(k)]))));
                    else
                        hit = _mm_or_si128(
                            hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(char(m_units[std::size_t(k)]))));
                }
                const int mask = _mm_movemask_epi8(hit);
                if (mask != 0)
                    return i + qsizetype(__builtin_ctz(unsigned(mask))) / qsizetype(sizeof(Ch));
                i += per;
            }
        }
#endif
        while (i < n && !has(s[i]))
            ++i;
        return i;
    }

private:
    std::array<std::uint64_t, 1024> m_bits{};
    std::array<char16_t, 8> m_units{};
    int m_count = 0;
};

// The rules below judge a unit's neighbours by their kinds before any change. Only units of
// the set change, and a changed unit had no alpha (digit) flag before, so the unit just
// changed is the one neighbour whose kind must be taken as it was.

template <typename Ch>
void handleMiddleCharsImpl(const Ch *s, qsizetype n, std::uint16_t *kinds, const UnitSet &middle,
                           bool allowAtEnd, bool allowAtStart)
{
    qsizetype changed = -2;
    for (qsizetype i = middle.next(s, 0, n); i < n; i = middle.next(s, i + 1, n)) {
        const std::uint16_t cur = kinds[i];
        if (cur & C1_ALPHA)
            continue;
        const bool prevLetter = i > 0 && i - 1 != changed && (kinds[i - 1] & C1_ALPHA) != 0;
        const bool nextLetter = i + 1 < n && (kinds[i + 1] & C1_ALPHA) != 0;
        if ((prevLetter && nextLetter) || (allowAtEnd && prevLetter) ||
            (allowAtStart && nextLetter)) {
            kinds[i] =
                std::uint16_t((cur & ~(C1_PUNCT | C1_SPACE | C1_BLANK | C1_CNTRL)) | C1_ALPHA);
            changed = i;
        }
    }
}

template <typename Ch>
void handleMiddleCharsInNumbersImpl(const Ch *s, qsizetype n, std::uint16_t *kinds,
                                    const UnitSet &separators)
{
    qsizetype changed = -2;
    for (qsizetype i = separators.next(s, 1, n - 1); i < n - 1;
         i = separators.next(s, i + 1, n - 1)) {
        const std::uint16_t cur = kinds[i];
        if ((cur & C1_DIGIT) == 0 && i - 1 != changed && (kinds[i - 1] & C1_DIGIT) != 0 &&
            (kinds[i + 1] & C1_DIGIT) != 0) {
            kinds[i] = std::uint16_t((cur & ~(C1_PUNCT | C1_SPACE | C1_BLANK)) | C1_DIGIT);
            changed = i;
        }
    }
}

constexpr char16_t kNumberSeparators[] = {u'.', u',', u'\u066B', u'\u066C', u'\u00A0', u'\u202F'};

} // namespace

void HandleMiddleChars(QStringView text, std::uint16_t *kinds, QStringView middle, bool allowAtEnd,
                       bool allowAtStart)
{
    if (middle.isEmpty() || text.isEmpty())
        return;
    UnitSet set;
    for (const QChar m : middle)
        set.add(m.unicode());
    handleMiddleCharsImpl(reinterpret_cast<const char16_t *>(text.constData()), text.size(), kinds,
                          set, allowAtEnd, allowAtStart);
}

void HandleMiddleChars(QByteArrayView text, std::uint16_t *kinds, QByteArrayView middle,
                       bool allowAtEnd, bool allowAtStart)
{
    if (middle.isEmpty() || text.isEmpty())
        return;
    UnitSet set;
    for (const char m : middle)
        set.add(static_cast<unsigned char>(m));
    handleMiddleCharsImpl(reinterpret_cast<const unsigned char *>(text.data()), text.size(), kinds,
                          set, allowAtEnd, allowAtStart);
}

void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QStringView text, std::uint16_t *kinds)
{
    if (!separatorsInNumbers)
        return;
    UnitSet set;
    for (const char16_t c : kNumberSeparators)
        set.add(c);
    handleMiddleCharsInNumbersImpl(reinterpret_cast<const char16_t *>(text.constData()),
                                   text.size(), kinds, set);
}

void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QByteArrayView text, std::uint16_t *kinds,
                                int codePage)
{
    if (!separatorsInNumbers || text.isEmpty())
        return;
    // The separators the code page has, one byte each.
    UnitSet set;
    for (const char16_t c : kNumberSeparators) {
        bool lossy = false;
        const QByteArray b = EncodeCodePage(QStringView(&c, 1), codePage, &lossy);
        if (!lossy && b.size() == 1)
            set.add(static_cast<unsigned char>(b[0]));
    }
    handleMiddleCharsInNumbersImpl(reinterpret_cast<const unsigned char *>(text.data()),
                                   text.size(), kinds, set);
}

QString CheckForCurlyApostrophes(QStringView middle)
{
    QString out = middle.toString();
    const bool straight = out.contains(QChar(kApostrophe));
    const bool curly = out.contains(QChar(kRightQuote));
    if (straight && !curly)
        out.append(QChar(kRightQuote));
    else if (curly && !straight)
        out.append(QChar(kApostrophe));
    return out;
}

QString TenWideCharTostring(QStringView units)
{
    const QStringView ten = units.first(std::min<qsizetype>(units.size(), 10));
    const qsizetype zero = ten.indexOf(QChar(0));
    return (zero < 0 ? ten : ten.first(zero)).toString();
}

QString TenWideCharTostring(const char16_t (&units)[10])
{
    return TenWideCharTostring(QStringView(units, 10));
}

QString MiddleCharsOf(QStringView tenChars, bool hyphenBreaks)
{
    QString middle = TenWideCharTostring(tenChars);
    if (!hyphenBreaks)
        middle.append(QLatin1Char('-'));
    return CheckForCurlyApostrophes(middle);
}

} // namespace lx::text
