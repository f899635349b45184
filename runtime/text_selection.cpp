/*
 * Classifies characters and select-within numbers, and offers sentence-end search and blanking for
 * 16-bit and 8-bit text. The templates in the unnamed namespace do the work for both widths, the
 * search by way of the scanner in the header. That scanner calls IsFullStopMark and IsSentenceMark
 * in turn, so a change to either moves the sentence ends.
 */
#include "runtime/text_selection.h"

#include "platform/text/char_types.h"

#include <algorithm>

int SelectWithinTypeFromNumber(int n)
{
    if (n >= 1 && n <= 14)
        return 1;
    if (n >= 15 && n <= 28)
        return 2;
    return 0;
}

bool IsOrdinaryNumberChar(char16_t c)
{
    return (lx::text::CharTypesOfLocale(0)[c] & lx::text::C1_DIGIT) != 0;
}

bool IsFullStopMark(char16_t c)
{
    switch (c) {
    case u'.':
    case 0x0589:
    case 0x06D4:
    case 0x1362:
    case 0x1803:
    case 0x1809:
    case 0x3002:
    case 0xFE52:
    case 0xFF0E:
    case 0xFF61:
        return true;
    default:
        return false;
    }
}

bool IsSentenceMark(char16_t c)
{
    if (IsFullStopMark(c))
        return true;
    switch (c) {
    case u'?':
    case 0x061F:
    case 0x1367:
    case 0x2047:
    case 0x2048:
    case 0x2049:
    case 0x203D:
    case 0x2E2E:
    case 0xFE56:
    case 0xFF1F:
    case u'!':
    case 0x203C:
    case 0xFE57:
    case 0xFF01:
        return true;
    default:
        return false;
    }
}

namespace {
template <typename Ch>
qsizetype nextEnd(const Ch *text, const std::uint16_t *kinds, qsizetype n, qsizetype from,
                  int maxTagLength)
{
    qsizetype found = -1;
    // The callback notes the first end and gives false, which stops the scan; if it is never
    // called, found stays -1.
    lxsentence::ScanSentenceEnds(text, kinds, n, from, maxTagLength, [&](qsizetype at) {
        found = at;
        return false;
    });
    return found;
}

template <typename Ch>
void blank(Ch *text, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to)
{
    // With n 10, a range from -2 to 14 blanks 0 to 9; a range that is empty or reversed after
    // clamping does nothing.
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, n);
    for (qsizetype i = from; i < to; ++i) {
        text[i] = Ch(' ');
        // The kinds must change with the text, because the scanner takes letters and digits from
        // them, not from the characters.
        kinds[i] = 0x800;
    }
}
} // namespace

qsizetype NextAutoFoundSentenceEndW(const char16_t *text, const std::uint16_t *kinds, qsizetype n,
                                    qsizetype from, int maxTagLength)
{
    return nextEnd(text, kinds, n, from, maxTagLength);
}

qsizetype NextAutoFoundSentenceEndA(const char *text, const std::uint16_t *kinds, qsizetype n,
                                    qsizetype from, int maxTagLength)
{
    return nextEnd(text, kinds, n, from, maxTagLength);
}

void BlankStretchW(char16_t *text, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to)
{
    blank(text, kinds, n, from, to);
}

void BlankStretchA(char *text, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to)
{
    blank(text, kinds, n, from, to);
}
