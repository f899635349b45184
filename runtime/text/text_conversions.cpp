#include "runtime/text/text_conversions.h"

#include "platform/system/globals.h"
#include "platform/system/large_buffers.h"
#include "runtime/search/char_classes.h"
#include "runtime/search/search_pattern.h"
#include "runtime/text/markup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const char16_t *units(QStringView s)
{
    return s.utf16();
}

// The first position at or after from whose unit is one of a, b or c, or lies in lo..hi
// (inclusive; an empty range when lo > hi); n when none. The one-unit-at-a-time transforms
// below skip with it over the runs of units that they copy unchanged.
qsizetype findUnitsOrRange(const char16_t *t, qsizetype n, qsizetype from, char16_t a, char16_t b,
                           char16_t c, char16_t lo, char16_t hi)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    const __m128i vlo = _mm_set1_epi16(static_cast<short>(lo));
    // x - lo <= hi - lo (unsigned) exactly when the saturated difference below is zero.
    const __m128i vspan = _mm_set1_epi16(static_cast<short>(lo <= hi ? hi - lo : 0));
    const __m128i none = _mm_set1_epi16(static_cast<short>(lo <= hi ? 0 : -1));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(x, vc));
        const __m128i over = _mm_or_si128(_mm_subs_epu16(_mm_sub_epi16(x, vlo), vspan), none);
        m = _mm_or_si128(m, _mm_cmpeq_epi16(over, zero));
        const int mask = _mm_movemask_epi8(m);
        if (mask)
            return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = t[i];
        if (u == a || u == b || u == c || (u >= lo && u <= hi))
            return i;
    }
    return n;
}

// Copies the units [from, to) of r to d + w (the two may overlap); answers the new end of the
// output.
qsizetype copyRun(const char16_t *r, qsizetype from, qsizetype to, char16_t *d, qsizetype w)
{
    if (to > from)
        std::memmove(d + w, r + from, static_cast<std::size_t>(to - from) * 2);
    return w + (to > from ? to - from : 0);
}
} // namespace

void UnixStringToWindowsStringInPlace(QString &s, qsizetype *changes)
{
    const char16_t lf = u'\n';
    std::vector<qsizetype> lone;
    {
        const char16_t *t = units(s);
        const qsizetype n = s.size();
        for (qsizetype i = lxsearch::FindAnyUnit(t, n, 0, &lf, 1); i < n;
             i = lxsearch::FindAnyUnit(t, n, i + 1, &lf, 1))
            if (i == 0 || t[i - 1] != u'\r')
                lone.push_back(i);
    }
    if (changes)
        *changes = static_cast<qsizetype>(lone.size());
    if (lone.empty())
        return;
    const qsizetype n = s.size();
    const qsizetype grown = n + static_cast<qsizetype>(lone.size());
    if (s.isDetached() && s.capacity() >= grown) {
        // In place, from the back: each piece moves right by the CRs inserted before it.
        s.resize(grown);
        auto *t = reinterpret_cast<char16_t *>(s.data());
        qsizetype end = n;
        for (std::size_t k = lone.size(); k-- > 0;) {
            const qsizetype at = lone[k];
            const qsizetype shift = static_cast<qsizetype>(k) + 1;
            std::memmove(t + at + shift, t + at, static_cast<std::size_t>(end - at) * 2);
            t[at + shift - 1] = u'\r';
            end = at;
        }
        return;
    }
    // A new buffer: growing the old one would move or copy it anyway.
    QString out = lx::LargeUninitializedString(grown);
    const char16_t *t = units(s);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype from = 0;
    for (const qsizetype at : lone) {
        d = std::copy(t + from, t + at, d);
        *d++ = u'\r';
        from = at; // the LF itself goes with the next piece
    }
    std::copy(t + from, t + n, d);
    s = std::move(out);
}

QString UnixStringToWindowsStringW(const QString &s, qsizetype *changes)
{
    QString out = s;
    UnixStringToWindowsStringInPlace(out, changes);
    return out;
}

void ParaDivHeadingEndToCRLFInPlace(QString &s)
{
    const qsizetype n = s.size();
    const char16_t lt = u'<';
    if (lxsearch::FindAnyUnit(units(s), n, 0, &lt, 1) >= n)
        return;
    auto *t = reinterpret_cast<char16_t *>(s.data());
    qsizetype w = 0;
    qsizetype from = 0;
    for (qsizetype i = lxsearch::FindAnyUnit(t, n, 0, &lt, 1); i < n;
         i = lxsearch::FindAnyUnit(t, n, i + 1, &lt, 1)) {
        if (i + 3 >= n || t[i + 1] != u'/')
            continue;
        qsizetype j = i + 2;
        const auto lower = [&](qsizetype k) {
            return k < n ? static_cast<char16_t>(t[k] | 0x20) : u'\0';
        };
        if (lower(j) == u'p') {
            j += 1;
        } else if (lower(j) == u'd' && lower(j + 1) == u'i' && lower(j + 2) == u'v') {
            j += 3;
        } else if (lower(j) == u'h' && j + 1 < n && t[j + 1] >= u'1' && t[j + 1] <= u'6') {
            j += 2;
        } else {
            continue;
        }
        while (j < n && (t[j] == u' ' || t[j] == u'\t'))
            ++j;
        if (j >= n || t[j] != u'>')
            continue;
        std::memmove(t + w, t + from, static_cast<std::size_t>(i - from) * 2);
        w += i - from;
        t[w++] = u'\r';
        t[w++] = u'\n';
        from = j + 1;
        i = j;
    }
    if (from == 0)
        return;
    std::memmove(t + w, t + from, static_cast<std::size_t>(n - from) * 2);
    s.truncate(w + n - from);
}

QString ParaDivHeadingEndToCRLF(const QString &s)
{
    QString out = s;
    ParaDivHeadingEndToCRLFInPlace(out);
    return out;
}

void WithoutMarkupInPlace(QString &s, QChar open, QChar close, int maxTag)
{
    const qsizetype n = s.size();
    const char16_t o = open.unicode();
    const char16_t c = close.unicode();
    if (lxsearch::FindAnyUnit(units(s), n, 0, &o, 1) >= n)
        return;
    auto *t = reinterpret_cast<char16_t *>(s.data());
    qsizetype w = 0;
    qsizetype from = 0;
    qsizetype nextClose = -1; // the first close at or after the current open
    for (qsizetype i = lxsearch::FindAnyUnit(t, n, 0, &o, 1); i < n;
         i = lxsearch::FindAnyUnit(t, n, i + 1, &o, 1)) {
        if (nextClose < i)
            nextClose = lxsearch::FindAnyUnit(t, n, i + 1, &c, 1);
        if (nextClose >= n || nextClose - i >= maxTag)
            continue;
        std::memmove(t + w, t + from, static_cast<std::size_t>(i - from) * 2);
        w += i - from;
        from = nextClose + 1;
        i = nextClose;
    }
    std::memmove(t + w, t + from, static_cast<std::size_t>(n - from) * 2);
    s.truncate(w + n - from);
}

QString WithoutMarkup(const QString &s, QChar open, QChar close, int maxTag)
{
    QString out = s;
    WithoutMarkupInPlace(out, open, close, maxTag);
    return out;
}

QString TitleCasedString(const QString &s, bool keepOtherCapitals)
{
    QString out = s;
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = out.size();
    bool inWord = false;
    for (qsizetype i = 0; i < n; ++i) {
        UChar32 ch = d[i];
        const bool pair = U16_IS_LEAD(d[i]) && i + 1 < n && U16_IS_TRAIL(d[i + 1]);
        if (pair)
            ch = U16_GET_SUPPLEMENTARY(d[i], d[i + 1]);
        const bool word =
            lxsearch::WordCharacters::standard().isWordChar(static_cast<char32_t>(ch));
        UChar32 mapped = ch;
        if (word && !inWord)
            mapped = u_totitle(ch);
        else if (word && !keepOtherCapitals)
            mapped = u_tolower(ch);
        if ((mapped >= 0x10000) == pair && !U_IS_SURROGATE(mapped)) {
            if (pair) {
                d[i] = U16_LEAD(mapped);
                d[i + 1] = U16_TRAIL(mapped);
            } else {
                d[i] = static_cast<char16_t>(mapped);
            }
        }
        // An apostrophe inside a word does not start a new one (cat's, not cat'S).
        inWord = word || (inWord && (ch == u'\'' || ch == 0x2019));
        if (pair)
            ++i;
    }
    return out;
}

int LCIDToCodePage(std::uint32_t lcid)
{
    const std::uint32_t lang = lcid & 0x3FF;
    const std::uint32_t langId = lcid & 0xFFFF;
    switch (lang) {
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
        return 1250;
    case 0x1A: // Croatian, Serbian and Bosnian: Cyrillic variants use 1251
        return (langId == 0x0C1A || langId == 0x1C1A || langId == 0x201A || langId == 0x301A)
                   ? 1251
                   : 1250;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
    case 0x28:
    case 0x6D:
    case 0x85:
        return 1251;
    case 0x08:
        return 1253;
    case 0x1F:
    case 0x2C:
    case 0x43:
        return (langId == 0x082C || langId == 0x0843) ? 1251 : 1254;
    case 0x0D:
        return 1255;
    case 0x01:
    case 0x29:
    case 0x20:
    case 0x8C:
    case 0x92:
        return 1256;
    case 0x25:
    case 0x26:
    case 0x27:
        return 1257;
    case 0x2A:
        return 1258;
    case 0x1E:
        return 874;
    case 0x11:
        return 932;
    case 0x12:
        return 949;
    case 0x04:
        return (langId == 0x0804 || langId == 0x1004) ? 936 : 950;
    default:
        return 1252;
    }
}

// --- Whole-text transforms of the converter ---

qsizetype Replace1With2In(QString &s, QChar from, QChar to)
{
    const qsizetype first = s.indexOf(from);
    if (first < 0 || from == to)
        return 0;
    qsizetype n = 0;
    QChar *d = s.data();
    for (qsizetype i = first, len = s.size(); i < len; ++i)
        if (d[i] == from) {
            d[i] = to;
            ++n;
        }
    return n;
}

qsizetype Replace2With4In(QString &s, QChar a, QChar toA, QChar b, QChar toB)
{
    qsizetype n = 0;
    QChar *d = nullptr;
    for (qsizetype i = 0, len = s.size(); i < len; ++i) {
        const QChar c = s.at(i);
        if (c != a && c != b)
            continue;
        if (!d)
            d = s.data();
        d[i] = c == a ? toA : toB;
        ++n;
    }
    return n;
}

void Swap2Strings(QChar *at, qsizetype len1, qsizetype len2)
{
    std::rotate(at, at + len1, at + len1 + len2);
}

bool CutThroughHeader(QString &s, const QString &header)
{
    if (header.isEmpty())
        return false;
    const qsizetype at = s.indexOf(header);
    if (at < 0)
        return false;
    s.remove(0, at + header.size());
    return true;
}

bool LineBreaksRemovedAtMarker(QString &s, const QString &marker)
{
    if (marker.isEmpty() || !s.contains(marker))
        return false;
    QString out;
    out.reserve(s.size());
    const QStringView v(s);
    const qsizetype len = v.size();
    const QChar first = marker.front();
    for (qsizetype i = 0; i < len;) {
        const QChar c = v[i];
        if (c == first && v.mid(i).startsWith(marker)) {
            out += u"\r\n";
            i += marker.size();
        } else if (c == u'\r' && i + 1 < len && v[i + 1] == u'\n') {
            out += u' ';
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    s = std::move(out);
    return true;
}

qsizetype StraightenedQuotesAndDashes(QString &s)
{
    static constexpr char16_t pairs[14][2] = {
        {0x0091, u'\''}, {0x0092, u'\''}, {0x0093, u'"'},  {0x0094, u'"'}, {0x2018, u'\''},
        {0x275B, u'\''}, {0x2019, u'\''}, {0x275C, u'\''}, {0x201C, u'"'}, {0x201D, u'"'},
        {0x275D, u'"'},  {0x275E, u'"'},  {0x2014, u'-'},  {0x2013, u'-'}};
    qsizetype n = 0;
    // One pass over the text does what the 14 replacements in turn would: no pair's result is
    // another pair's source.
    QChar *d = nullptr;
    for (qsizetype i = 0, len = s.size(); i < len; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < 0x0091 || (c > 0x0094 && c < 0x2013))
            continue;
        for (const auto &p : pairs)
            if (p[0] == c) {
                if (!d)
                    d = s.data();
                d[i] = QChar(p[1]);
                ++n;
                break;
            }
    }
    const qsizetype ellipses = s.count(QChar(0x2026));
    if (ellipses > 0) {
        s.replace(QChar(0x2026), QStringLiteral("..."));
        n += ellipses;
    }
    return n;
}

namespace {
// The word-tag rewrite of the len units at r, written to d; answers the units written and
// leaves the dividers taken in *n. d may be r's own buffer up to the text's dividers to the left
// of r: each divider adds at most one unit, so the writes never overtake the reads.
qsizetype wordTagInto(const char16_t *r, qsizetype len, char16_t dv, char16_t *d, qsizetype *n)
{
    qsizetype w = 0;
    bool inTag = false;
    bool inTagged = false;
    for (qsizetype i = 0; i < len; ++i) {
        // The units that this state copies unchanged go in one run; the unit after it is taken
        // one at a time below.
        const qsizetype stop = inTag      ? findUnitsOrRange(r, len, i, u'>', u'>', u'>', 1, 0)
                               : inTagged ? findUnitsOrRange(r, len, i, u'<', u'<', u'<', 1, 0x20)
                                          : findUnitsOrRange(r, len, i, u'<', dv, dv, 1, 0);
        w = copyRun(r, i, stop, d, w);
        i = stop;
        if (i >= len)
            break;
        const char16_t c = r[i];
        if (inTag) {
            d[w++] = c;
            inTag = c != u'>';
        } else if (c == u'<') {
            d[w++] = c;
            inTag = true;
        } else if (inTagged && c >= 1 && c <= 0x20) {
            d[w++] = u'>';
            d[w++] = c;
            inTagged = false;
        } else if (!inTagged && c == dv) {
            d[w++] = u'<';
            inTagged = true;
            ++*n;
        } else {
            d[w++] = c;
        }
    }
    if (inTagged)
        d[w++] = u'>';
    return w;
}

// The tag-word rewrite, as wordTagInto (each rewritten token holds a divider and grows by one).
qsizetype tagWordInto(const char16_t *r, qsizetype len, char16_t dv, char16_t *d, qsizetype *n)
{
    qsizetype w = 0;
    qsizetype tokenStart = -1;
    qsizetype lastDivider = -1;
    bool inTag = false;
    std::u16string before;
    const auto finishToken = [&] {
        if (tokenStart >= 0 && lastDivider >= 0) {
            before.assign(d + tokenStart, d + lastDivider);
            const qsizetype afterLen = w - lastDivider - 1;
            std::memmove(d + tokenStart + 1, d + lastDivider + 1,
                         static_cast<std::size_t>(afterLen) * 2);
            d[tokenStart] = u'<';
            d[tokenStart + 1 + afterLen] = u'>';
            std::copy(before.begin(), before.end(), d + tokenStart + 2 + afterLen);
            w = tokenStart + 2 + afterLen + static_cast<qsizetype>(before.size());
            ++*n;
        }
        tokenStart = -1;
        lastDivider = -1;
    };
    for (qsizetype i = 0; i < len; ++i) {
        // The units up to the next one that matters are copied in one run: inside a tag, up to
        // its ">"; inside a token with a divider, up to the token's end; otherwise up to the
        // next "<" or divider, as no token ending before it changes. The run's last white space
        // then tells where the token it leaves open starts.
        if (inTag) {
            const qsizetype stop = findUnitsOrRange(r, len, i, u'>', u'>', u'>', 1, 0);
            w = copyRun(r, i, stop, d, w);
            i = stop;
        } else if (lastDivider >= 0) {
            const qsizetype stop = findUnitsOrRange(r, len, i, u'<', dv, dv, 0, 0x20);
            w = copyRun(r, i, stop, d, w);
            i = stop;
        } else {
            const qsizetype stop = findUnitsOrRange(r, len, i, u'<', dv, dv, 1, 0);
            if (stop > i) {
                qsizetype k = stop;
                while (k > i && r[k - 1] >= 0x21)
                    --k;
                if (k > i)
                    tokenStart = -1; // ended in the run, without a divider
                if (tokenStart < 0) {
                    while (k < stop && (r[k] == u'\'' || r[k] == u'"'))
                        ++k;
                    if (k < stop)
                        tokenStart = w + (k - i);
                }
                w = copyRun(r, i, stop, d, w);
                i = stop;
            }
        }
        if (i >= len)
            break;
        const char16_t c = r[i];
        if (inTag) {
            d[w++] = c;
            inTag = c != u'>';
            continue;
        }
        if (c < 0x21) {
            finishToken();
            d[w++] = c;
            continue;
        }
        if (c == u'<') {
            inTag = true;
        } else if (c != u'\'' && c != u'"') {
            if (tokenStart < 0)
                tokenStart = w;
            if (c == dv)
                lastDivider = w;
        }
        d[w++] = c;
    }
    finishToken();
    return w;
}

// Rewrites s in place by into (wordTagInto or tagWordInto): the text is moved right by its
// dividers and rewritten from the front. A text without dividers stays as it is.
void rewrittenInPlace(QString &s, QChar divider, qsizetype *dividers,
                      qsizetype (*into)(const char16_t *, qsizetype, char16_t, char16_t *,
                                        qsizetype *))
{
    const qsizetype len = s.size();
    const char16_t dv = divider.unicode();
    const auto *c = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype room = std::count(c, c + len, dv);
    qsizetype n = 0;
    if (room > 0) {
        s.resize(len + room);
        auto *d = reinterpret_cast<char16_t *>(s.data());
        std::memmove(d + room, d, static_cast<std::size_t>(len) * 2);
        s.truncate(into(d + room, len, dv, d, &n));
    }
    if (dividers)
        *dividers = n;
}

// The same into a new string.
QString rewritten(QStringView s, QChar divider, qsizetype *dividers,
                  qsizetype (*into)(const char16_t *, qsizetype, char16_t, char16_t *, qsizetype *))
{
    const char16_t *r = s.utf16();
    const qsizetype len = s.size();
    const char16_t dv = divider.unicode();
    QString out(len + std::count(r, r + len, dv), Qt::Uninitialized);
    qsizetype n = 0;
    out.truncate(into(r, len, dv, reinterpret_cast<char16_t *>(out.data()), &n));
    if (dividers)
        *dividers = n;
    return out;
}
} // namespace

QString WordTagFormOf(QStringView s, QChar divider, qsizetype *dividers)
{
    return rewritten(s, divider, dividers, wordTagInto);
}

void WordTagFormInPlace(QString &s, QChar divider, qsizetype *dividers)
{
    rewrittenInPlace(s, divider, dividers, wordTagInto);
}

QString TagWordFormOf(QStringView s, QChar divider, qsizetype *dividers)
{
    return rewritten(s, divider, dividers, tagWordInto);
}

void TagWordFormInPlace(QString &s, QChar divider, qsizetype *dividers)
{
    rewrittenInPlace(s, divider, dividers, tagWordInto);
}

QString AngleBracketWordsOf(QStringView s, qsizetype *changed)
{
    QString t;
    t.reserve(s.size() + 2);
    t += u' ';
    t += s;
    t += u' ';
    qsizetype n = 0;
    const qsizetype len = t.size();
    QChar *d = t.data();
    for (qsizetype i = 0; (i = t.indexOf(u'<', i)) >= 0;) {
        const qsizetype stop = std::min(len, i + 200);
        qsizetype gt = -1;
        for (qsizetype k = i + 1; k < stop; ++k)
            if (d[k] == u'>') {
                gt = k;
                break;
            }
        if (gt < 0) {
            ++i;
            continue;
        }
        qsizetype j = gt + 1;
        while (j < len && d[j].unicode() > 0x20)
            ++j;
        if (j >= len) {
            ++i;
            continue;
        }
        d[j] = u'>';
        d[i] = u' ';
        d[gt] = u'<';
        ++n;
        i = j + 1;
    }
    if (changed)
        *changed = n;
    return t;
}

namespace {
const QString kProtectedTagMarker = QStringLiteral("/\\/ytshibs[)[");
}

QString SwappedTagsAndWords(const QString &s, const QStringList *protectedTags, qsizetype *swapped)
{
    QString t = s;
    // Protected tags become placeholders without brackets, so that they count as word text.
    QStringList placeholders;
    if (protectedTags) {
        for (qsizetype k = 0; k < protectedTags->size(); ++k) {
            const QString &tag = protectedTags->at(k);
            if (tag.size() < 2) {
                placeholders.append(QString());
                continue;
            }
            const QString index = QString::number(k);
            const QString ph = index + kProtectedTagMarker + tag.mid(1, tag.size() - 2) + index +
                               kProtectedTagMarker;
            // A text that already holds the placeholder would get the tag back in its place:
            // that tag is then left unprotected.
            if (t.contains(ph)) {
                placeholders.append(QString());
                continue;
            }
            t.replace(tag, ph);
            placeholders.append(ph);
        }
    }
    qsizetype n = 0;
    const bool tagFirst = t.startsWith(u'<'); // read without detaching the shared copy
    const qsizetype len = t.size();
    // Read through a constant pointer; the text is copied (when shared) at the first swap only.
    const auto *c = reinterpret_cast<const char16_t *>(t.constData());
    QChar *d = nullptr;
    // Only a token holding a "<" can change: each is found from its first "<" (the first after
    // the tokens already taken), then its start looked for back to white space.
    for (qsizetype from = 0; from < len;) {
        const qsizetype lt = findUnitsOrRange(c, len, from, u'<', u'<', u'<', 1, 0);
        if (lt >= len)
            break;
        qsizetype i = lt;
        while (i > from && c[i - 1] > 0x20)
            --i;
        const qsizetype end = findUnitsOrRange(c, len, lt, 0, 0, 0, 0, 0x20);
        qsizetype gt = -1;
        for (qsizetype k = lt + 1; k < end; ++k)
            if (c[k] == u'>') {
                gt = k;
                break;
            }
        if (gt >= 0 && ((!tagFirst && lt > i) || (tagFirst && gt + 1 < end))) {
            if (!d) {
                d = t.data();
                c = reinterpret_cast<const char16_t *>(d);
            }
            const qsizetype tagLen = gt + 1 - lt;
            if (!tagFirst)
                Swap2Strings(d + i, lt - i, tagLen); // word<TAG>rest -> <TAG>wordrest
            else
                Swap2Strings(d + lt, tagLen, end - gt - 1); // pre<TAG>word -> preword<TAG>
            ++n;
        }
        from = end;
    }
    for (qsizetype k = 0; k < placeholders.size(); ++k)
        if (!placeholders.at(k).isEmpty())
            t.replace(placeholders.at(k), protectedTags->at(k));
    if (swapped)
        *swapped = n;
    return t;
}

namespace {
bool isSentenceEndChar(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?';
}
bool isClosing(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == QChar(0x201D) ||
           c == QChar(0x2019);
}
} // namespace

qsizetype EndOfSentence(QStringView s, qsizetype from)
{
    const qsizetype len = s.size();
    const char16_t *t = s.utf16();
    for (qsizetype i = std::max<qsizetype>(from, 0); i < len; ++i) {
        i = findUnitsOrRange(t, len, i, u'.', u'!', u'?', 1, 0);
        if (i >= len)
            break;
        qsizetype j = i + 1;
        while (j < len && (isSentenceEndChar(s[j]) || isClosing(s[j])))
            ++j;
        if (j >= len || s[j].isSpace())
            return j - 1;
        i = j - 1;
    }
    return -1;
}

namespace {
// RemovedEmptyLinesOf over the text's own units: the kept lines move down over the dropped ones.
// The text is written to (and so copied when shared) only once a line is dropped.
void removeEmptyLinesInPlace(QString &s)
{
    const char16_t *r = reinterpret_cast<const char16_t *>(s.constData());
    char16_t *d = nullptr;
    const qsizetype len = s.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < len;) {
        qsizetype e = findUnitsOrRange(r, len, i, u'\n', u'\n', u'\n', 1, 0);
        e = e < len ? e + 1 : len;
        bool blankNotEmpty = false;
        bool onlyBlank = true;
        for (qsizetype k = i; k < e; ++k) {
            const char16_t c = r[k];
            if (c == u' ' || c == u'\t') {
                blankNotEmpty = true;
            } else if (c != u'\r' && c != u'\n') {
                onlyBlank = false;
                break;
            }
        }
        if (!(onlyBlank && blankNotEmpty)) {
            if (w != i)
                std::memmove(d + w, d + i, static_cast<std::size_t>(e - i) * 2);
            w += e - i;
        } else if (!d) {
            d = reinterpret_cast<char16_t *>(s.data());
            r = d;
        }
        i = e;
    }
    if (d)
        s.truncate(w);
}
} // namespace

void LineBreaksInsideSentencesCutInPlace(QString &s)
{
    // One pass over the text: what a sentence's deleted line breaks would shift lies after them,
    // so every position is judged on the text as given, read ahead of the units written back
    // (the output never outruns the input). The text is written to only from the first deletion.
    const qsizetype len = s.size();
    QStringView t(s);
    const char16_t *r = t.utf16();
    char16_t *d = nullptr;
    qsizetype w = 0;
    qsizetype copied = 0;
    qsizetype prevEnd = -1;
    for (;;) {
        qsizetype start = prevEnd + 1;
        while (start < len && !t[start].isLetterOrNumber())
            ++start;
        if (start >= len)
            break;
        const qsizetype end = EndOfSentence(t, start + 1);
        if (end < 0)
            break;
        // The CR LFs that start before the sentence's last character.
        for (qsizetype p = start;;) {
            qsizetype i = p;
            for (;;) {
                i = findUnitsOrRange(r, end, i, u'\r', u'\r', u'\r', 1, 0);
                if (i + 1 >= end || r[i + 1] == u'\n')
                    break;
                ++i;
            }
            if (i + 1 >= end)
                break;
            if (i + 3 < end && r[i + 2] == u'\r' && r[i + 3] == u'\n') {
                p = i + 4;
                while (p + 1 < end && r[p] == u'\r' && r[p + 1] == u'\n')
                    p += 2;
            } else {
                if (!d) {
                    d = reinterpret_cast<char16_t *>(s.data());
                    r = d;
                    t = QStringView(d, len);
                }
                if (w != copied)
                    std::memmove(d + w, d + copied, static_cast<std::size_t>(i - copied) * 2);
                w += i - copied;
                copied = i + 2;
                p = i + 2;
            }
        }
        prevEnd = end;
    }
    if (d) {
        std::memmove(d + w, d + copied, static_cast<std::size_t>(len - copied) * 2);
        s.truncate(w + len - copied);
    }
    removeEmptyLinesInPlace(s);
    CutDoubleCRLFsW(s);
}

QString LineBreaksInsideSentencesCut(const QString &s)
{
    QString out = s;
    LineBreaksInsideSentencesCutInPlace(out);
    return out;
}

QString StrippedSpacesAtLineStarts(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *r = s.utf16();
    qsizetype w = 0;
    bool atLineStart = true;
    for (qsizetype i = 0, len = s.size(); i < len; ++i) {
        const char16_t c = r[i];
        if (atLineStart && (c == u' ' || c == u'\t'))
            continue;
        atLineStart = c == u'\n' || c == u'\r';
        d[w++] = c;
    }
    out.truncate(w);
    return out;
}

QString StrippedSpacesBeforePunctuation(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *r = s.utf16();
    qsizetype w = 0;
    for (qsizetype i = 0, len = s.size(); i < len; ++i) {
        const char16_t c = r[i];
        if (c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?')
            while (w > 0 && (d[w - 1] == u' ' || d[w - 1] == u'\t'))
                --w;
        d[w++] = c;
    }
    out.truncate(w);
    return out;
}

void RemoveRedundantSpaceW(QString &s)
{
    if (!s.contains(u"  "))
        return;
    QChar *d = s.data();
    qsizetype w = 0;
    for (qsizetype r = 0, len = s.size(); r < len; ++r) {
        if (d[r] == u' ' && w > 0 && d[w - 1] == u' ')
            continue;
        d[w++] = d[r];
    }
    s.truncate(w);
}

void SpacesCutW(QString &s)
{
    // The output never outruns the input, so it is written over it. Popping the blanks before a
    // punctuation mark from the collapsed output removes what popping them before collapsing
    // would: a run of blanks collapses within itself.
    auto *d = reinterpret_cast<char16_t *>(s.data());
    qsizetype w = 0;
    bool atLineStart = true;
    for (qsizetype r = 0, len = s.size(); r < len; ++r) {
        const char16_t c = d[r];
        const bool blank = c == u' ' || c == u'\t';
        if (atLineStart && blank)
            continue;
        atLineStart = c == u'\n' || c == u'\r';
        if (c == u' ' && w > 0 && d[w - 1] == u' ')
            continue;
        if (c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?')
            while (w > 0 && (d[w - 1] == u' ' || d[w - 1] == u'\t'))
                --w;
        d[w++] = c;
    }
    s.truncate(w);
}

QString RemovedEmptyLinesOf(QStringView s)
{
    QString out = s.toString();
    removeEmptyLinesInPlace(out);
    return out;
}

void CutDoubleCRLFsW(QString &s)
{
    if (!s.contains(u"\r\n\r\n\r\n"))
        return;
    QChar *d = s.data();
    qsizetype w = 0;
    qsizetype run = 0;
    for (qsizetype r = 0, len = s.size(); r < len;) {
        if (d[r] == u'\r' && r + 1 < len && d[r + 1] == u'\n') {
            if (++run <= 2) {
                d[w++] = u'\r';
                d[w++] = u'\n';
            }
            r += 2;
            continue;
        }
        run = 0;
        d[w++] = d[r++];
    }
    s.truncate(w);
}

bool IsAHeading(QStringView line, QStringView headingMarker)
{
    return !headingMarker.isEmpty() && line.trimmed().startsWith(headingMarker);
}

QStringList SentencesFromParagraph(QStringView line, QStringView headingMarker,
                                   std::int32_t ignoreTagsSpan)
{
    QStringList out;
    const qsizetype len = line.size();
    qsizetype start = 0;
    if (!headingMarker.isEmpty() && line.startsWith(headingMarker))
        start = headingMarker.size();
    qsizetype from = start;
    qsizetype sentenceStart = 0;
    while (from < len) {
        qsizetype end = EndOfSentence(line, from);
        if (end < 0)
            break;
        // An end inside a tag is no end: the tag opens before it and closes after it.
        const qsizetype lt = line.lastIndexOf(u'<', end);
        if (lt >= sentenceStart && line.lastIndexOf(u'>', end) < lt) {
            const qsizetype gt = line.indexOf(u'>', end);
            if (gt >= 0 && gt - lt < ignoreTagsSpan) {
                from = gt + 1;
                continue;
            }
        }
        const QStringView s = line.mid(sentenceStart, end + 1 - sentenceStart).trimmed();
        if (!s.isEmpty())
            out.append(s.toString());
        sentenceStart = end + 1;
        from = end + 1;
    }
    const QStringView rest = line.mid(sentenceStart).trimmed();
    if (!rest.isEmpty())
        out.append(rest.toString());
    return out;
}

namespace {
// A set of UTF-16 units, one bit each.
class UnitSet
{
public:
    explicit UnitSet(QStringView units)
    {
        for (const QChar c : units)
            m_bits[c.unicode() >> 6] |= std::uint64_t{1} << (c.unicode() & 63);
    }
    bool contains(char16_t u) const { return (m_bits[u >> 6] >> (u & 63)) & 1u; }

private:
    std::array<std::uint64_t, 1024> m_bits{};
};
} // namespace

qsizetype ReplaceAnyOfTheseWithChar(QString &s, QStringView chars, QChar with)
{
    if (chars.isEmpty())
        return 0;
    UnitSet set(chars);
    const char16_t w = with.unicode();
    const auto *r = reinterpret_cast<const char16_t *>(s.constData());
    char16_t *d = nullptr;
    qsizetype n = 0;
    for (qsizetype i = 0, len = s.size(); i < len; ++i) {
        const char16_t c = r[i];
        if (c == w || !set.contains(c))
            continue;
        if (!d) {
            d = reinterpret_cast<char16_t *>(s.data());
            r = d;
        }
        d[i] = w;
        ++n;
    }
    return n;
}

QString StrippedOfChars(QStringView s, QStringView chars)
{
    UnitSet set(chars);
    QString out(s.size(), Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *r = s.utf16();
    qsizetype w = 0;
    for (qsizetype i = 0, len = s.size(); i < len; ++i)
        if (!set.contains(r[i]))
            d[w++] = r[i];
    out.truncate(w);
    return out;
}

bool IsBoundedOnLeft(QStringView text, qsizetype at)
{
    return !lxsearch::WordCharacters::standard().wordBefore(text.utf16(), text.size(), at);
}

bool IsBoundedOnRight(QStringView text, qsizetype at, qsizetype len)
{
    return !lxsearch::WordCharacters::standard().wordAt(text.utf16(), text.size(), at + len);
}

bool IsWholeWord(QStringView text, qsizetype at, qsizetype len)
{
    return IsBoundedOnLeft(text, at) && IsBoundedOnRight(text, at, len);
}

qsizetype WholeWordPositionOfXinText(QStringView x, QStringView text, qsizetype from)
{
    if (x.isEmpty())
        return -1;
    for (qsizetype p = text.indexOf(x, from); p >= 0; p = text.indexOf(x, p + 1))
        if (IsWholeWord(text, p, x.size()))
            return p;
    return -1;
}

QString TagOnNumbered(QStringView marker, std::int32_t n)
{
    QStringView t = marker.trimmed();
    if (t.startsWith(u'<') && t.endsWith(u'>') && t.size() >= 2)
        t = t.mid(1, t.size() - 2);
    return u'<' + t.toString() + u' ' + QString::number(n) + u'>';
}

QString StrippedDoubleStrs(QStringView text, QStringView s, qsizetype *collapsed)
{
    qsizetype removed = 0;
    QString out;
    qsizetype from = 0;
    if (!s.isEmpty()) {
        for (qsizetype p = text.indexOf(s); p >= 0;) {
            qsizetype e = p + s.size();
            qsizetype extra = 0;
            while (text.mid(e).startsWith(s)) {
                e += s.size();
                ++extra;
            }
            if (extra > 0) {
                out += text.mid(from, p + s.size() - from);
                from = e;
                removed += extra;
            }
            p = text.indexOf(s, e);
        }
    }
    if (collapsed)
        *collapsed = removed;
    if (removed == 0)
        return text.toString();
    out += text.mid(from);
    return out;
}

QStringList StringListFromString(QStringView s, QChar separator)
{
    QStringList out;
    for (const QStringView item : s.split(separator))
        out.append(item.trimmed().toString());
    return out;
}

QString ExtractedChunks(QStringView text, QStringView begin, QStringView mustContain,
                        QStringView end, QStringView chunkMarker, bool *failed)
{
    *failed = false;
    if (begin.isEmpty() || end.isEmpty()) {
        *failed = true;
        return {};
    }
    // A word occurs after a position exactly when its last occurrence starts there or later.
    std::vector<qsizetype> lastOf;
    if (!mustContain.isEmpty())
        for (const QString &w : StringListFromString(mustContain))
            if (!w.isEmpty())
                lastOf.push_back(text.lastIndexOf(w));
    const QString closing = lx::markup::SameTagButSwitchedOff(chunkMarker);
    QString out;
    std::int32_t chunks = 0;
    ThrottledYield yield;
    for (qsizetype pos = 0;;) {
        yield();
        const qsizetype b = text.indexOf(begin, pos);
        if (b < 0)
            break;
        pos = b + 1;
        const qsizetype e = text.indexOf(end, pos);
        if (e < 0)
            break; // no end marker after this one, nor after any later begin marker
        if (std::any_of(lastOf.begin(), lastOf.end(), [&](qsizetype last) { return last < pos; })) {
            *failed = true;
            break;
        }
        if (chunks > 0)
            out += QStringLiteral("\r\n");
        out += TagOnNumbered(chunkMarker, ++chunks);
        out += text.mid(b, e + end.size() - b);
        out += closing;
    }
    if (chunks == 0)
        *failed = true;
    return out;
}

namespace {
// The first occurrence of needle (not empty) in [from, n) of t; -1 when none. Each place where
// the needle's first unit stands is compared in turn, so short needles cost one scan.
qsizetype indexOfUnits(const char16_t *t, qsizetype n, qsizetype from, QStringView needle)
{
    const char16_t *u = needle.utf16();
    const qsizetype m = needle.size();
    for (qsizetype i = from; i + m <= n; ++i) {
        i = findUnitsOrRange(t, n - m + 1, i, u[0], u[0], u[0], 1, 0);
        if (i + m > n)
            break;
        if (std::memcmp(t + i + 1, u + 1, static_cast<std::size_t>(m - 1) * 2) == 0)
            return i;
    }
    return -1;
}

// Simplifies the span in place: each removal in turn, on what the ones before it left.
void simplifyXmlSpan(std::u16string &span, const std::vector<std::u16string> &needles)
{
    for (const std::u16string &needle : needles) {
        const std::size_t k = span.find(needle);
        if (k == std::u16string::npos)
            continue;
        const std::size_t close = span.find(u'"', k + needle.size());
        if (close == std::u16string::npos)
            continue;
        std::size_t e = close + 1;
        if (e < span.size() && span[e] == u' ')
            ++e;
        span.erase(k, e - k);
    }
}
} // namespace

qsizetype XMLSimplified(QString &text, QStringView xmlStart, QStringView xmlEnd,
                        const QStringList &removals)
{
    if (xmlStart.isEmpty() || xmlEnd.isEmpty())
        return 0;
    std::vector<std::u16string> needles; // each removal name with its opening quote
    for (const QString &name : removals)
        if (!name.isEmpty())
            needles.push_back(name.toStdU16String() + u'"');
    const char16_t *r = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype len = text.size();
    // Removals only shorten the spans: the output is written over the text behind the units
    // still to be read, from the first span on.
    char16_t *d = nullptr;
    qsizetype w = 0;
    qsizetype spans = 0;
    qsizetype pos = 0;
    std::u16string span;
    ThrottledYield yield;
    for (;;) {
        if ((spans & 255) == 0)
            yield();
        const qsizetype s = indexOfUnits(r, len, pos, xmlStart);
        if (s < 0)
            break;
        const qsizetype inside = s + xmlStart.size();
        const qsizetype e = indexOfUnits(r, len, inside, xmlEnd);
        if (e < 0)
            break; // an unclosed span: the rest stays as it is
        if (!d) {
            d = reinterpret_cast<char16_t *>(text.data());
            r = d;
        }
        span.assign(r + inside, r + e);
        w = copyRun(r, pos, inside, d, w);
        simplifyXmlSpan(span, needles);
        w = copyRun(span.data(), 0, static_cast<qsizetype>(span.size()), d, w);
        w = copyRun(xmlEnd.utf16(), 0, xmlEnd.size(), d, w);
        ++spans;
        pos = e + xmlEnd.size();
    }
    if (spans == 0)
        return 0;
    w = copyRun(r, pos, len, d, w);
    text.truncate(w);
    return spans;
}
