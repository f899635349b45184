#include "platform/text/word_chars.h"

#include "platform/text/char_types.h"
#include "platform/text/codepages.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lx::text {
namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kRightQuote = u'\u2019';

bool isNumberSeparator(char16_t c)
{
    switch (c) {
    case u'.':
    case u',':
    case u'\u066B':
    case u'\u066C':
    case u'\u00A0':
    case u'\u202F':
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

// The word-middle rule over units of either width, for the middle units given. Only middle
// characters change, and running text has few: they are found by a search per middle unit
// (fast over long runs), taken in text order, and each is judged by its neighbours' kinds
// before any change (the one changed just before it is remembered with its old kind).
template <typename View, typename Ch>
void handleMiddleCharsImpl(View text, std::uint16_t *kinds, const std::vector<Ch> &middle,
                           bool allowAtEnd, bool allowAtStart)
{
    const qsizetype n = text.size();
    std::vector<qsizetype> next(middle.size());
    for (size_t k = 0; k < middle.size(); ++k)
        next[k] = text.indexOf(middle[k]);
    qsizetype changedAt = -2;
    std::uint16_t changedWas = 0;
    for (;;) {
        qsizetype i = -1;
        size_t which = 0;
        for (size_t k = 0; k < next.size(); ++k) {
            if (next[k] >= 0 && (i < 0 || next[k] < i)) {
                i = next[k];
                which = k;
            }
        }
        if (i < 0)
            return;
        next[which] = i + 1 < n ? text.indexOf(middle[which], i + 1) : -1;
        const std::uint16_t cur = kinds[i];
        if (cur & C1_ALPHA)
            continue;
        const std::uint16_t prev = i == 0 ? 0 : (changedAt == i - 1 ? changedWas : kinds[i - 1]);
        const std::uint16_t after = i + 1 < n ? kinds[i + 1] : 0;
        const bool prevLetter = (prev & C1_ALPHA) != 0;
        const bool nextLetter = (after & C1_ALPHA) != 0;
        if ((prevLetter && nextLetter) || (allowAtEnd && prevLetter) ||
            (allowAtStart && nextLetter)) {
            changedAt = i;
            changedWas = cur;
            kinds[i] =
                std::uint16_t((cur & ~(C1_PUNCT | C1_SPACE | C1_BLANK | C1_CNTRL)) | C1_ALPHA);
        }
    }
}

template <typename Ch, typename IsSeparator>
void handleMiddleCharsInNumbersImpl(const Ch *s, qsizetype n, std::uint16_t *kinds,
                                    IsSeparator isSeparator)
{
    bool prevDigit = false;
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint16_t cur = kinds[i];
        if (prevDigit && i + 1 < n && isSeparator(s[i]) && (cur & C1_DIGIT) == 0 &&
            (kinds[i + 1] & C1_DIGIT) != 0) {
            kinds[i] = std::uint16_t((cur & ~(C1_PUNCT | C1_SPACE | C1_BLANK)) | C1_DIGIT);
            prevDigit = false; // its kind before the change
            continue;
        }
        prevDigit = (cur & C1_DIGIT) != 0;
    }
}

} // namespace

void HandleMiddleChars(QStringView text, std::uint16_t *kinds, QStringView middle, bool allowAtEnd,
                       bool allowAtStart)
{
    if (middle.isEmpty() || text.isEmpty())
        return;
    std::vector<QChar> units;
    for (const QChar m : middle) {
        if (std::find(units.begin(), units.end(), m) == units.end())
            units.push_back(m);
    }
    handleMiddleCharsImpl(text, kinds, units, allowAtEnd, allowAtStart);
}

void HandleMiddleChars(QByteArrayView text, std::uint16_t *kinds, QByteArrayView middle,
                       bool allowAtEnd, bool allowAtStart)
{
    if (middle.isEmpty() || text.isEmpty())
        return;
    std::vector<char> units;
    for (const char m : middle) {
        if (std::find(units.begin(), units.end(), m) == units.end())
            units.push_back(m);
    }
    handleMiddleCharsImpl(text, kinds, units, allowAtEnd, allowAtStart);
}

void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QStringView text, std::uint16_t *kinds)
{
    if (!separatorsInNumbers)
        return;
    handleMiddleCharsInNumbersImpl(reinterpret_cast<const char16_t *>(text.constData()),
                                   text.size(), kinds, isNumberSeparator);
}

void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QByteArrayView text, std::uint16_t *kinds,
                                int codePage)
{
    if (!separatorsInNumbers || text.isEmpty())
        return;
    // The separators the code page has, one byte each.
    std::array<bool, 256> isSeparator{};
    for (const char16_t c : {u'.', u',', u'\u066B', u'\u066C', u'\u00A0', u'\u202F'}) {
        bool lossy = false;
        const QByteArray b = EncodeCodePage(QStringView(&c, 1), codePage, &lossy);
        if (!lossy && b.size() == 1)
            isSeparator[static_cast<unsigned char>(b[0])] = true;
    }
    handleMiddleCharsInNumbersImpl(reinterpret_cast<const unsigned char *>(text.data()),
                                   text.size(), kinds,
                                   [&isSeparator](unsigned char c) { return isSeparator[c]; });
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
