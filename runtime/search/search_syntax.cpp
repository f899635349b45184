/*
 * Translates typed search text into the work form and back, in small passes that each take a
 * string and return a new one, with no state between them. {CHR(n)} characters are first hidden as
 * placeholders or behind U+E01E marks, so that the wildcard and <Enter>/<Tab> passes leave them
 * alone. Parse_Restore and Parse_RestoreOne therefore belong after those passes; run earlier, they
 * would expose a literal "*" to translation.
 */
#include "runtime/search/search_syntax.h"

#include <QStringBuilder>

namespace lxsearch {
// U+001E, the letter code of the tag table, is not in this set, so Parse_Retain converts {CHR(30)}
// but leaves {CHR(29)} as typed.
bool IsInternalCode(char32_t c)
{
    return c == kSpanCode || c == kNumberCode || c == kAnyCharCode || c == kWildcardCode ||
           (c >= kPlaceholderAsterisk && c <= kPlaceholderTilde) || c == kRetainCode;
}
} // namespace lxsearch

namespace {
using namespace lxsearch;

// Reads "{CHR(n)}" at i: true with the code and the placeholder's length.
bool readChr(QStringView s, qsizetype i, char32_t *code, qsizetype *length)
{
    static constexpr QStringView head = u"{CHR(";
    if (!s.mid(i).startsWith(head, Qt::CaseInsensitive))
        return false;
    qsizetype j = i + head.size();
    std::uint64_t n = 0;
    qsizetype digits = 0;
    // Ten digits fit easily in 64 bits; an eleventh stops the loop and fails the test for ")". A
    // value above 10FFFF is reported as FFFFFFFF, so 4294967338 cannot wrap round to 42 when
    // narrowed.
    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9' && digits < 10) {
        n = n * 10 + static_cast<unsigned>(s[j].unicode() - u'0');
        ++j;
        ++digits;
    }
    // Both closing characters must be there. For "{CHR(42)}" at i = 0, j stops at 7 and the length
    // is 9.
    if (digits == 0 || j + 1 >= s.size() || s[j] != u')' || s[j + 1] != u'}')
        return false;
    *code = n > 0x10FFFF ? 0xFFFFFFFFu : static_cast<char32_t>(n);
    *length = j + 2 - i;
    return true;
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
} // namespace

QString Parse_RetainOne(const QString &s)
{
    if (!s.contains(u'{'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        char32_t code = 0;
        qsizetype len = 0;
        if (s[i] == u'{' && readChr(s, i, &code, &len)) {
            char16_t ph = 0;
            switch (code) {
            case 42:
                ph = kPlaceholderAsterisk;
                break;
            case 35:
                ph = kPlaceholderHash;
                break;
            case 39:
                ph = kPlaceholderApostrophe;
                break;
            case 126:
                ph = kPlaceholderTilde;
                break;
            default:
                break;
            }
            // For other codes ph stays 0: the "{" is copied alone and the rest follows unit by
            // unit, which leaves the placeholder whole for Parse_Retain.
            if (ph) {
                out += QChar(ph);
                i += len;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

QString Parse_RestoreOne(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case kPlaceholderAsterisk:
            c = u'*';
            break;
        case kPlaceholderHash:
            c = u'#';
            break;
        case kPlaceholderApostrophe:
            c = u'\'';
            break;
        case kPlaceholderTilde:
            c = u'~';
            break;
        default:
            break;
        }
    }
    return out;
}

QString Parse_Retain(const QString &s)
{
    if (!s.contains(u'{'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        char32_t code = 0;
        qsizetype len = 0;
        // Refused codes stay as typed. An accepted one above FFFF becomes two units with a mark
        // each: {CHR(128512)} gives mark, D83D, mark, DE00, since the later passes skip one unit
        // per mark.
        if (s[i] == u'{' && readChr(s, i, &code, &len) && code != 0 && code <= 0x10FFFF &&
            !isSurrogate(code) && !IsInternalCode(code)) {
            const char32_t cp[1] = {code};
            for (QChar unit : QString::fromUcs4(cp, 1)) {
                out += QChar(kRetainCode);
                out += unit;
            }
            i += len;
            continue;
        }
        out += s[i++];
    }
    return out;
}

QString Parse_Restore(const QString &s)
{
    if (!s.contains(QChar(kRetainCode)))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The unit after a mark is copied whatever it is, even another U+E01E; a mark at the very
        // end protects nothing and is dropped.
        if (s[i] == QChar(kRetainCode) && i + 1 < s.size())
            ++i;
        else if (s[i] == QChar(kRetainCode))
            continue;
        out += s[i];
    }
    return out;
}

QString DoMainParse_Translates(const QString &s, bool aSearchText)
{
    if (!aSearchText)
        return s;
    QString out;
    out.reserve(s.size() + 4);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // The mark is copied along with its unit because the passes that follow still need it.
        if (c == QChar(kRetainCode) && i + 1 < s.size()) {
            out += c;
            out += s[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'*':
            out += QChar(kWildcardCode);
            break;
        case u'?':
            out += QChar(kAnyCharCode);
            break;
        case u'#':
            out += QChar(kNumberCode);
            break;
        case u'~':
            out += QChar(kSpanCode);
            out += QChar(kWildcardCode);
            out += QChar(kSpanCode);
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

namespace {
QString enterAndTab(const QString &s, bool respectRetain)
{
    if (!s.contains(u'<'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (respectRetain && c == QChar(kRetainCode) && i + 1 < s.size()) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c == u'<') {
            const QStringView rest = QStringView(s).mid(i);
            if (rest.startsWith(u"<Enter>", Qt::CaseInsensitive)) {
                out += u"\r\n";
                // The loop's own ++i adds the seventh unit of "<Enter>"; for "<Tab>" it is 4 + 1.
                i += 6;
                continue;
            }
            if (rest.startsWith(u"<Tab>", Qt::CaseInsensitive)) {
                out += u'\t';
                i += 4;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

QString LXFormattedReadableStringToWorkString(const QString &s)
{
    return enterAndTab(s, true);
}

TMySearchFlags FlagsFromSW(QString &sw, TMySearchFlags groupFlags)
{
    Q_UNUSED(sw);
    // Other bits are cleared: group flags of 7 give 6.
    return groupFlags & (sfConfirm | sfCaseSensitive);
}

QString EncodedCRLFTAB(const QString &readable)
{
    // No marks are expected in form text, so U+E01E is copied like any other character and does
    // not protect a "<" after it.
    return enterAndTab(readable, false);
}

QString EncodedCRLFTABToReadableStr(const QString &encoded)
{
    QString out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // Only the pair CR LF becomes <Enter>; a lone CR or LF is kept, so CR CR LF gives a CR and
        // then <Enter>.
        if (encoded[i] == u'\r' && i + 1 < encoded.size() && encoded[i + 1] == u'\n') {
            out += u"<Enter>";
            ++i;
        } else if (encoded[i] == u'\t') {
            out += u"<Tab>";
        } else {
            out += encoded[i];
        }
    }
    return out;
}

QByteArray InterspersedWithBlanks(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        // Shifting and masking puts the low byte first on any machine: U+0041 gives 41 00 and
        // U+20AC gives AC 20.
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Unlike IsInternalCode, this accepts U+001E and rejects the placeholders and U+E01E.
bool lxsearch::IsTagWildcardCode(char16_t c)
{
    for (const TagWildcardPair &p : tag_wildcards_converters)
        if (p.code == c)
            return true;
    return false;
}

// Replaces one unit by one unit, so length and positions stay: "~" becomes a single code here, not
// the three of DoMainParse_Translates. U+E01E marks give no protection.
QString TagWildcardConverted(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        for (const lxsearch::TagWildcardPair &p : lxsearch::tag_wildcards_converters)
            if (c.unicode() == p.user) {
                c = QChar(p.code);
                break;
            }
    return out;
}
