// The text tag handler's work on text rather than tags: text markers, sentence ends, the
// selection of parts of a text, and blanking or removing characters by kind.

#include "framework/tag_handling_general.h"
#include "framework/tag_handling_text.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "platform/text/fixed_field_text.h"
#include "runtime/search/fast_str_pos.h"
#include "runtime/search/search_syntax.h"
#include "runtime/text_selection.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using lx::tagtext::eightBit;
using lx::tagtext::findIn;

constexpr std::uint16_t kDigitKind = lx::text::C1_DIGIT;
constexpr std::uint16_t kAlphaKind = lx::text::C1_ALPHA;

template <typename Ch> char16_t unit(Ch c)
{
    return static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(c));
}

template <typename Ch> bool isNumberChar(Ch c)
{
    if constexpr (std::is_same_v<Ch, char>)
        return c >= '0' && c <= '9';
    else
        return IsOrdinaryNumberChar(c);
}

// Matches a marker's wildcard codes at p: 27 a run of one or more digits, 28, 29 and 30 one
// character each, anything else itself. The end of the match, or -1.
template <typename Ch>
qsizetype matchMarkerWildcards(const Ch *t, qsizetype n, qsizetype p, QStringView codes)
{
    for (const QChar qc : codes) {
        const char16_t c = qc.unicode();
        if (c == lxsearch::kNumberCode) {
            if (p >= n || !isNumberChar(t[p]))
                return -1;
            while (p < n && isNumberChar(t[p]))
                ++p;
        } else if (c == lxsearch::kAnyCharCode || c == lxsearch::kWildcardCode ||
                   c == lxsearch::kLetterCode) {
            if (p >= n)
                return -1;
            ++p;
        } else {
            if (p >= n || unit(t[p]) != c)
                return -1;
            ++p;
        }
    }
    return p;
}

template <std::size_t N> void copyCut(char (&dst)[N], const QByteArray &src)
{
    std::memset(dst, 0, N);
    std::memcpy(dst, src.constData(), std::min<std::size_t>(src.size(), N - 1));
}

// A context's text up to its first zero.
template <typename Ch, std::size_t N> qsizetype fieldLength(const Ch (&f)[N])
{
    qsizetype i = 0;
    while (i < qsizetype(N) && f[i] != 0)
        ++i;
    return i;
}

template <typename Ch, typename Ctx>
qsizetype findContext(const Ctx &c, qsizetype pos, const Ch *t, const std::uint16_t *kinds,
                      qsizetype n, bool asEnd, int maxTagLength)
{
    if (pos < 0 || pos > n)
        return -1;
    switch (c.kind) {
    case 0: {
        const qsizetype len = fieldLength(c.text);
        if (len == 0)
            return -1;
        qsizetype hit = -1;
        if constexpr (std::is_same_v<Ch, char>)
            hit = FastStrPos(t, n, pos, QByteArrayView(c.text, len));
        else
            hit = FastStrPosW(t, n, pos, QStringView(c.text, len));
        if (hit < 0 || !c.has_wildcards)
            return hit;
        // A second text that does not occur from the hit on leaves the hit untested.
        const qsizetype len2 = fieldLength(c.second_text);
        if (len2 > 0) {
            qsizetype second = -1;
            if constexpr (std::is_same_v<Ch, char>)
                second = FastStrPos(t, n, hit, QByteArrayView(c.second_text, len2));
            else
                second = FastStrPosW(t, n, hit, QStringView(c.second_text, len2));
            if (second < 0)
                return hit;
        }
        qsizetype p = hit + len;
        const qsizetype codes = fieldLength(c.wildcards);
        for (qsizetype k = 0; k < codes; ++k) {
            const char16_t code = unit(c.wildcards[k]);
            if (p >= n)
                return -1;
            if (code == lxsearch::kNumberCode) {
                if (!(kinds[p] & kDigitKind))
                    return -1;
                while (p < n && (kinds[p] & kDigitKind))
                    ++p;
            } else if (code == lxsearch::kLetterCode) {
                if (!(kinds[p] & kAlphaKind))
                    return -1;
                ++p;
            } else {
                ++p;
            }
        }
        return hit;
    }
    case 1:
        if constexpr (std::is_same_v<Ch, char>)
            return NextAutoFoundSentenceEndA(t, kinds, n, pos, maxTagLength);
        else
            return NextAutoFoundSentenceEndW(t, kinds, n, pos, maxTagLength);
    case 2:
        return asEnd ? std::min<qsizetype>(pos + std::max<qsizetype>(c.count, 0), n) : -1;
    default:
        return -1;
    }
}

template <typename Ch>
void blankStretch(Ch *t, std::uint16_t *kinds, qsizetype n, qsizetype from, qsizetype to)
{
    if constexpr (std::is_same_v<Ch, char>)
        BlankStretchA(t, kinds, n, from, to);
    else
        BlankStretchW(t, kinds, n, from, to);
}

} // namespace

qsizetype FindNextTextMarkerW(const Ttext_select_W_WITHIN &context, qsizetype pos,
                              const char16_t *text, const std::uint16_t *kinds, qsizetype n,
                              bool asEnd, int maxTagLength)
{
    return findContext(context, pos, text, kinds, n, asEnd, maxTagLength);
}

qsizetype FindNextTextMarkerA(const Ttext_select_A_WITHIN &context, qsizetype pos, const char *text,
                              const std::uint16_t *kinds, qsizetype n, bool asEnd, int maxTagLength)
{
    return findContext(context, pos, text, kinds, n, asEnd, maxTagLength);
}

void TextMarkerRecToAnsi(const Ttext_select_W_WITHIN &context, Ttext_select_A_WITHIN &ansi,
                         Ttext_select_W_WITHIN &copy, int codePage)
{
    copy = context;
    std::memset(static_cast<void *>(&ansi), 0, sizeof ansi);
    if (context.text[0] == 0)
        return;
    const auto text8 = [&](const auto &field) {
        return lx::text::EncodeCodePage(QStringView(field, fieldLength(field)), codePage);
    };
    copyCut(ansi.text, text8(context.text));
    copyCut(ansi.second_text, text8(context.second_text));
    copyCut(ansi.wildcards, text8(context.wildcards));
    ansi.text_length = context.text_length;
    ansi.count = context.count;
    ansi.kind = context.kind;
    ansi.has_wildcards = context.has_wildcards;
}

// ---------------------------------------------------------------------------------------------

void TTextTagHandler::ClearArrayOfTagsPresent()
{
    if (ArrayOfTextMarkersFoundPtr)
        std::fill_n(ArrayOfTextMarkersFoundPtr, 8, 0);
}

void TTextTagHandler::ClearBeforeMulti_fileProcessing()
{
    fparts_of_text_counts = TPartsOfTextFileCountsRec{};
}

void TTextTagHandler::ClearTextSelectingWithin()
{
    HandlingOnlyPartsOfText = false;
    ftext_select_within_contextsW = {};
    ftext_select_within_contextsA = {};
}

void TTextTagHandler::LoadCurrentTextMarkers()
{
    ClearTextSelectingWithin();
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    fUnwantedTags = settings.ignore_tags;
    fSelectionTagLength = GetIgnoreTagsSpan();
    HandlingOnlyPartsOfText = GetTextSelectingWithin();
    if (HandlingOnlyPartsOfText) {
        for (int k = 0; k < kSelectWithinContexts; ++k) {
            Ttext_select_W_WITHIN w{};
            GetTextSelectWithinContext(k + 1, &w);
            TextMarkerRecToAnsi(w, ftext_select_within_contextsA[k],
                                ftext_select_within_contextsW[k], Codepage);
        }
    }
    for (int k = 0; k < 8; ++k) {
        TextMarkerTagrec &m = ArrayOfTextMarkers[k];
        m = TextMarkerTagrec{};
        const TTextSegmentMarker204 &src = settings.segment_markers[k];
        m.auto_process = src.auto_process != 0;
        const QString text = lx::fixedFieldText(src.text);
        if (text.isEmpty())
            continue;
        m.tag = TagWildcardConverted(text);
        if (text == u"auto")
            m.auto_process = true;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < m.tag.size(); ++i)
            if (lxsearch::IsTagWildcardCode(m.tag[i].unicode())) {
                if (first < 0)
                    first = i;
                last = i;
            }
        if (first < 0) {
            m.tag_comparison_length = static_cast<std::int32_t>(m.tag.size());
            continue;
        }
        // Positions counted from 1: the literal part is the text before the first wildcard.
        m.tag_wildcard_pos = static_cast<std::int32_t>(first + 1);
        m.tag_comparison_length = static_cast<std::int32_t>(first);
        m.tag_wildcards = m.tag.mid(first, last - first + 1);
        m.tag_end = m.tag.mid(last + 1);
    }
}

// ---------------------------------------------------------------------------------------------

int TTextTagHandler::AutoMarkSentenceEnds(void *buffer, std::uint16_t *kinds, bool unicode,
                                          int maxTagLength, qsizetype count)
{
    if (!buffer || !kinds || count <= 0)
        return 0;
    int marked = 0;
    const auto mark = [&](qsizetype at) {
        kinds[at] = kSentenceEndKind;
        ++marked;
        return true;
    };
    if (unicode)
        lxsentence::ScanSentenceEnds(static_cast<const char16_t *>(buffer), kinds, count, 0,
                                     maxTagLength, mark);
    else
        lxsentence::ScanSentenceEnds(static_cast<const char *>(buffer), kinds, count, 0,
                                     maxTagLength, mark);
    return marked;
}

namespace {

template <typename Ch>
void markMarker(const TextMarkerTagrec &m, int segment, Ch *t, std::uint16_t *kinds, qsizetype n,
                std::int32_t *counter, int codePage)
{
    const QString literal = m.tag.left(m.tag_comparison_length);
    const QByteArray literalA = eightBit(literal, codePage);
    const QByteArray endA = eightBit(m.tag_end, codePage);
    const qsizetype litLen = std::is_same_v<Ch, char> ? literalA.size() : literal.size();
    if (litLen == 0)
        return;
    const bool wild = !m.tag_wildcards.isEmpty();
    const auto hitAt = [&](qsizetype from, qsizetype to) {
        kinds[from] = static_cast<std::uint16_t>(kMarkerKind + segment);
        for (qsizetype k = from + 1; k < to; ++k)
            kinds[k] = kMarkerKind;
        if (counter)
            ++*counter;
    };
    ThrottledYield yield;
    qsizetype pos = 0;
    qsizetype h;
    while ((h = findIn(t, n, pos, literalA, literal)) >= 0) {
        yield();
        if (!wild) {
            hitAt(h, h + litLen);
            pos = h + litLen;
            continue;
        }
        const qsizetype after = h + litLen;
        const qsizetype matched = matchMarkerWildcards(t, n, after, m.tag_wildcards);
        if (matched < 0) {
            // Not this occurrence: a later one may still match.
            pos = h + 1;
            continue;
        }
        qsizetype end = matched;
        if (!m.tag_end.isEmpty()) {
            const qsizetype e = findIn(t, n, matched, endA, m.tag_end);
            if (e < 0)
                return; // no later occurrence has an end either
            end = e + 1;
        }
        hitAt(h, end);
        pos = end;
    }
}

} // namespace

void TTextTagHandler::CheckBufferForTextMarkerTags(void *buffer, std::uint16_t *kinds,
                                                   int maxTagLength, qsizetype count)
{
    ClearArrayOfTagsPresent();
    if (!buffer || !kinds || count <= 0)
        return;
    const bool unicode = CharSize == 2;
    for (int k = 0; k < 8; ++k) {
        const int segment = kFirstMarkerSegment + k;
        const TextMarkerTagrec &m = ArrayOfTextMarkers[k];
        std::int32_t *counter =
            ArrayOfTextMarkersFoundPtr ? ArrayOfTextMarkersFoundPtr + k : nullptr;
        if (m.auto_process) {
            if (segment == 15) {
                const int n = AutoMarkSentenceEnds(buffer, kinds, unicode, maxTagLength, count);
                if (ArrayOfTextMarkersFoundPtr)
                    ArrayOfTextMarkersFoundPtr[1] = n;
            }
            continue;
        }
        if (m.tag_comparison_length < 1)
            continue;
        if (global_keeping_log)
            AddToLogFile((unicode ? QStringLiteral("Unicode: ") : QString()) + m.tag);
        if (unicode)
            markMarker(m, segment, static_cast<char16_t *>(buffer), kinds, count, counter,
                       Codepage);
        else
            markMarker(m, segment, static_cast<char *>(buffer), kinds, count, counter, Codepage);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

struct Sections
{
    std::vector<qsizetype> keptStarts, keptEnds, cutStarts, cutEnds;
    bool empty() const
    {
        return keptStarts.empty() && keptEnds.empty() && cutStarts.empty() && cutEnds.empty();
    }
};

template <typename Ch>
void cutLineStarts(const Ch *t, const std::uint16_t *kinds, qsizetype n, std::int32_t how,
                   Sections &s)
{
    constexpr qsizetype kLongest = 100;
    qsizetype line = 0;
    while (line < n) {
        qsizetype end = -1;
        if (how == -1) {
            // Up to the character before the first letter after the line's first character.
            qsizetype j = line + 1;
            while (j < n && j <= line + kLongest + 1 && !(kinds[j] & kAlphaKind))
                ++j;
            if (j >= n)
                return;
            end = j - 1;
        } else if (how == -2) {
            qsizetype j = line + 1;
            while (j < n && j <= line + kLongest && t[j] != Ch('\t')) {
                if (t[j] == Ch(0))
                    return;
                ++j;
            }
            if (j >= n)
                return;
            end = j;
        } else {
            end = line + how;
        }
        if (end > n)
            return;
        const qsizetype len = end - line;
        if (len >= 1 && len <= kLongest) {
            s.cutStarts.push_back(line);
            s.cutEnds.push_back(end);
        }
        // The next line.
        qsizetype lf = line;
        while (lf < n && t[lf] != Ch('\n'))
            ++lf;
        line = lf + 1;
    }
}

} // namespace

bool TTextTagHandler::HandleOnlyPartsOfText(void *buffer, std::uint16_t *kinds, qsizetype count)
{
    if (!HandlingOnlyPartsOfText || !buffer || !kinds || count <= 0)
        return false;
    const bool unicode = CharSize == 2;
    Sections s;
    const std::int32_t cut = GetCutStartOfTextLine();
    if (cut != 0) {
        if (unicode)
            cutLineStarts(static_cast<const char16_t *>(buffer), kinds, count, cut, s);
        else
            cutLineStarts(static_cast<const char *>(buffer), kinds, count, cut, s);
    }
    bool typeTwoOrThree = false;
    for (int pair = 0; pair < kSelectWithinContexts / 2; ++pair) {
        MyYieldProcess();
        const int a = 2 * pair;
        const Ttext_select_W_WITHIN &startW = ftext_select_within_contextsW[a];
        const Ttext_select_W_WITHIN &endW = ftext_select_within_contextsW[a + 1];
        if (startW.text_length <= 0 || endW.text_length <= 0)
            continue;
        const int type = SelectWithinTypeFromNumber(a + 1);
        typeTwoOrThree = typeTwoOrThree || type == 2 || type == 3;
        qsizetype pos = 0;
        for (;;) {
            qsizetype from = -1;
            qsizetype to = -1;
            if (unicode) {
                const auto *t = static_cast<const char16_t *>(buffer);
                from =
                    FindNextTextMarkerW(startW, pos, t, kinds, count, false, fSelectionTagLength);
                if (from >= 0)
                    to = FindNextTextMarkerW(endW, from + startW.text_length, t, kinds, count, true,
                                             fSelectionTagLength);
            } else {
                const auto *t = static_cast<const char *>(buffer);
                from = FindNextTextMarkerA(ftext_select_within_contextsA[a], pos, t, kinds, count,
                                           false, fSelectionTagLength);
                if (from >= 0)
                    to = FindNextTextMarkerA(ftext_select_within_contextsA[a + 1],
                                             from + startW.text_length, t, kinds, count, true,
                                             fSelectionTagLength);
            }
            if (from < 0 || to < 0)
                break;
            if (from < to) {
                if (type == 2) {
                    s.cutStarts.push_back(from);
                    s.cutEnds.push_back(to);
                } else {
                    s.keptStarts.push_back(from);
                    s.keptEnds.push_back(to);
                }
            }
            if (to <= pos)
                break; // no progress: the pair can find nothing new
            pos = to;
        }
    }
    std::sort(s.keptStarts.begin(), s.keptStarts.end());
    std::sort(s.keptEnds.begin(), s.keptEnds.end());
    if (s.empty() && !typeTwoOrThree) {
        s.cutStarts.push_back(0);
        s.cutEnds.push_back(count);
    }
    bool blanked = false;
    const auto blank = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        if (unicode)
            blankStretch(static_cast<char16_t *>(buffer), kinds, count, from, to);
        else
            blankStretch(static_cast<char *>(buffer), kinds, count, from, to);
        blanked = true;
    };
    if (s.cutStarts.size() == s.cutEnds.size()) {
        for (std::size_t i = 0; i < s.cutStarts.size(); ++i)
            blank(s.cutStarts[i], s.cutEnds[i]);
        fparts_of_text_counts.cut_count += static_cast<std::int32_t>(s.cutStarts.size());
    }
    if (!s.keptStarts.empty() && s.keptStarts.size() == s.keptEnds.size()) {
        blank(0, s.keptStarts.front());
        // Overlapping kept sections leave nothing between them to blank.
        for (std::size_t i = 0; i + 1 < s.keptStarts.size(); ++i)
            blank(s.keptEnds[i], s.keptStarts[i + 1]);
        blank(s.keptEnds.back(), count);
        fparts_of_text_counts.keep_count += static_cast<std::int32_t>(s.keptStarts.size());
    }
    return blanked;
}

// ---------------------------------------------------------------------------------------------

namespace {
template <typename Ch>
void midWord(Ch *t, const std::uint16_t *kinds, std::uint16_t punct, std::uint16_t neighbour,
             qsizetype n)
{
    // Without branches, so that the loop runs at the speed of memory on running text.
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const bool hit = ((kinds[i] & punct) != 0) & ((kinds[i] & kFillerKind) == 0) &
                         ((kinds[i - 1] & neighbour) != 0) & ((kinds[i + 1] & neighbour) != 0);
        t[i] = hit ? Ch(' ') : t[i];
    }
}

template <typename Ch>
void unwanteds(Ch *t, const std::uint16_t *kinds, std::uint16_t mask, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if ((kinds[i] & mask) && !(kinds[i] & kFillerKind))
            t[i] = Ch(' ');
}

template <typename Ch>
qsizetype shrink(Ch *t, const std::uint16_t *kinds, std::uint16_t value, qsizetype n)
{
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r)
        if (kinds[r] != value)
            t[w++] = t[r];
    return w;
}
} // namespace

// Every character but the first and the last whose kind has a bit of the punctuation mask, is
// no filler, and whose two neighbours' kinds each have a bit of the neighbour mask becomes a
// blank (kinds unchanged, so each is judged by the original neighbours).
void TTextTagHandler::BlankOutMidWordPunctuation(void *buffer, const std::uint16_t *kinds,
                                                 std::uint16_t punctuationMask,
                                                 std::uint16_t neighbourMask, qsizetype count,
                                                 bool unicode)
{
    if (!buffer || !kinds || count < 3)
        return;
    if (unicode)
        midWord(static_cast<char16_t *>(buffer), kinds, punctuationMask, neighbourMask, count);
    else
        midWord(static_cast<char *>(buffer), kinds, punctuationMask, neighbourMask, count);
}

// Every character whose kind has a bit of the mask and is no filler becomes a blank.
void TTextTagHandler::BlankOutUnwantedsTest(void *buffer, const std::uint16_t *kinds,
                                            std::uint16_t mask, qsizetype count, bool unicode)
{
    if (!buffer || !kinds || count <= 0)
        return;
    if (unicode)
        unwanteds(static_cast<char16_t *>(buffer), kinds, mask, count);
    else
        unwanteds(static_cast<char *>(buffer), kinds, mask, count);
}

// Removes every character whose kind equals value, closing the gaps; gives the new length. The
// kinds are not moved; characters behind the new length keep their old values.
qsizetype TTextTagHandler::ShrinkOutUnwanteds(void *buffer, const std::uint16_t *kinds,
                                              std::uint16_t value, qsizetype count, bool unicode)
{
    if (!buffer || !kinds || count <= 0)
        return 0;
    if (unicode)
        return shrink(static_cast<char16_t *>(buffer), kinds, value, count);
    return shrink(static_cast<char *>(buffer), kinds, value, count);
}

// For every digit that is no filler, the kinds of its whole word (back and forth up to a kind
// with a bit of 0x8868) become 0; gives the number of such digits.
int TTextTagHandler::RemoveNumbers(std::uint16_t *kinds, qsizetype count)
{
    if (!kinds)
        return 0;
    constexpr std::uint16_t kStops = 0x8868;
    int removed = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!(kinds[i] & kDigitKind) || (kinds[i] & kFillerKind))
            continue;
        ++removed;
        qsizetype from = i;
        while (from > 0 && !(kinds[from - 1] & kStops))
            --from;
        qsizetype to = i;
        while (to + 1 < count && !(kinds[to + 1] & kStops))
            ++to;
        std::fill(kinds + from, kinds + to + 1, std::uint16_t{0});
        i = to;
    }
    return removed;
}
