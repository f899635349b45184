#include "platform/runtime/text_conversions.h"

#include "platform/runtime/large_buffers.h"
#include "platform/runtime/search/search_pattern.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <vector>

namespace {
const char16_t *units(QStringView s)
{
    return s.utf16();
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

namespace {
QString cleanFolder(const QString &folder)
{
    QString f = QDir::cleanPath(folder);
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}
} // namespace

bool FolderProposedIsOriginalFolder(const QString &folder, const QString &original)
{
    return cleanFolder(folder) == cleanFolder(original);
}

bool FolderIsInside(const QString &folder, const QString &headDir)
{
    const QString f = cleanFolder(folder);
    const QString h = cleanFolder(headDir);
    if (f == h)
        return true;
    if (h == u"/")
        return f.startsWith(u'/');
    return f.size() > h.size() && f.startsWith(h) && f[h.size()] == u'/';
}

QString NewSubFolderFrom(const QString &fileName, const QString &headDir)
{
    const QString folder = cleanFolder(QFileInfo(fileName).path());
    const QString h = cleanFolder(headDir);
    if (folder == h || !FolderIsInside(folder, h))
        return {};
    return h == u"/" ? folder.mid(1) : folder.mid(h.size() + 1);
}
