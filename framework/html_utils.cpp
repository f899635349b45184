/*
 * Escapes text for HTML, wraps tags in coloured markup and turns character entities back into
 * characters. Decoding works in place with a read and a write pointer: the result is never longer
 * than the entity it replaces, so writing cannot overtake reading. Named entities are looked up in
 * one shared list, which is created at unit start or on first use and freed by the unit's
 * finalisation. HTMLEntitiesDecoded applies the zero-ended buffer routine to a whole QString,
 * piece by piece.
 */
#include "framework/html_utils.h"

#include "platform/styles/styles.h"
#include "platform/system/units.h"
#include "runtime/text/markup.h"

#include <cstring>
#include <memory>

namespace {
std::unique_ptr<TEntityRecList> &entityList()
{
    static std::unique_ptr<TEntityRecList> list;
    return list;
}

// Any earlier list is destroyed here, so references obtained from GlobalEntityList must not be
// kept across a second call.
void createEntityList()
{
    entityList() = std::make_unique<TEntityRecList>();
    entityList()->LoadUpDefaults();
}

// Zero is refused because it would end the buffer early, and the surrogate range because its
// values are not characters on their own.
bool usableCodePoint(std::int64_t v)
{
    return v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

char16_t *writeCodePoint(char16_t *w, char32_t c)
{
    if (c >= 0x10000) {
        // Example: 0x1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its
        // lower ten bits 0x200 give 0xDE00.
        c -= 0x10000;
        *w++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *w++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        *w++ = static_cast<char16_t>(c);
    }
    return w;
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

void InitHtmlUtilsUnit()
{
    lx::InitUnit("html_utils", createEntityList, [] { entityList().reset(); });
}

TEntityRecList &GlobalEntityList()
{
    if (!entityList())
        createEntityList();
    return *entityList();
}

void EscapeHTMLText(const QString &text, QString &out)
{
    // Clearing out first means that text and out must be different strings.
    out.clear();
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        default:
            // The number is the decimal character code, so the backslash becomes "&#92;" and
            // character 233 becomes "&#233;".
            if (u == u'\\' || (u >= 160 && u <= 255))
                out += QStringLiteral("&#%1;").arg(static_cast<int>(u));
            else
                out += c;
        }
    }
}

void TagsInColourAsHTML(const QString &text, std::int32_t colour, QString &out)
{
    out.clear();
    const QString hex = BGRAsHTMLHex(colour);
    qsizetype from = 0;
    for (lx::markup::TagScanner tags(text); tags.next();) {
        const QStringView tag = tags.tag();
        // The text between two tags is copied as it stands, without escaping; from marks where the
        // previous tag ended.
        out += QStringView(text).sliced(from, tags.at() - from);
        out += QStringLiteral("<font color = \"#%1\">&lt;%2&gt;</font>")
                   .arg(hex, tag.sliced(1, tag.size() - 2));
        from = tags.end();
    }
    out += QStringView(text).sliced(from);
}

qsizetype DecodeHTMLEntitiesInPlace(char16_t *buffer)
{
    const TEntityRecList &list = GlobalEntityList();
    const qsizetype longest = list.LongestName();
    char16_t *r = buffer;
    char16_t *w = buffer;
    while (*r) {
        if (*r != u'&') {
            *w++ = *r++;
            continue;
        }
        if (r[1] == u'#') {
            const char16_t *p = r + 2;
            const bool hex = (*p == u'x' || *p == u'X');
            if (hex)
                ++p;
            std::uint64_t value = 0;
            bool digits = false;
            for (;;) {
                const int d = hex ? hexValue(*p) : (*p >= u'0' && *p <= u'9' ? *p - u'0' : -1);
                if (d < 0)
                    break;
                // The cap stops a long run of digits from wrapping round to a valid code. A capped
                // value is still above 0x10FFFF and so is refused.
                value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + d, 0x7FFFFFFF);
                digits = true;
                ++p;
            }
            // The ";" is optional after a number: "&#65 x" becomes "A x". With no digits the value
            // stays 0 and the "&" is kept.
            if (digits && *p == u';')
                ++p;
            const bool usable = usableCodePoint(static_cast<std::int64_t>(value));
            if (usable) {
                // The entity is at least four characters long, so a pair always fits.
                w = writeCodePoint(w, static_cast<char32_t>(value));
                r = const_cast<char16_t *>(p);
                continue;
            }
        } else {
            // The name runs to the first blank or ";" (the ";" is part of it).
            const char16_t *p = r + 1;
            // The scan gives up one character past the longest known name, so a stray "&" in long
            // text costs little.
            while (*p && *p != u' ' && *p != u';' && p - r <= longest)
                ++p;
            if (*p == u';')
                ++p;
            const qsizetype len = p - r;
            if (len <= longest) {
                const TEntity_rec *e = list.Find(QStringView(r, len));
                if (e && usableCodePoint(e->char_num) && (e->char_num < 0x10000 || len >= 2)) {
                    w = writeCodePoint(w, static_cast<char32_t>(e->char_num));
                    // Reading resumes after the entity and the result is not decoded again:
                    // "&#38;lt;" ends as "&lt;".
                    r = const_cast<char16_t *>(p);
                    continue;
                }
            }
        }
        *w++ = *r++; // not decoded: the "&" stays and reading goes on after it
    }
    *w = 0;
    return w - buffer;
}

QString HTMLEntitiesDecoded(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString copy = text;
    auto *d = reinterpret_cast<char16_t *>(copy.data());
    const qsizetype n = copy.size();
    // Decoded piece by piece between NUL characters, so that text after a NUL is kept.
    qsizetype w = 0;
    qsizetype r = 0;
    while (r <= n) {
        // The end of the piece must be found before decoding, which writes its own closing zero
        // further forward. "&#65;", NUL, "B" gives pieces of length 1 and 1, and three characters
        // in all.
        qsizetype end = r;
        while (end < n && d[end] != 0)
            ++end;
        const qsizetype len = DecodeHTMLEntitiesInPlace(d + r);
        // Earlier pieces may have shrunk, so this one moves down to close the gap; the ranges can
        // overlap, hence memmove.
        std::memmove(d + w, d + r, static_cast<std::size_t>(len) * sizeof(char16_t));
        w += len;
        if (end >= n)
            break;
        d[w++] = 0;
        r = end + 1;
    }
    copy.truncate(w);
    return copy;
}
