/*
 * Cuts a user's text file into trimmed entries and, for the entity list, turns entries such as
 * "&gt; 62" into records found by name. LoadedFromFile reads the bytes, LoadedFromStream decodes
 * and splits them, and each entry that is neither empty nor a comment goes to the virtual
 * AddIfFormatOK. The entity list keeps its records in file order beside a hash from folded name to
 * index, so the two must be filled and cleared together.
 */
#include "framework/simple_user_entry_file.h"

#include "platform/files/file_tests.h"
#include "platform/text/text_loader.h"

#include <QFile>

namespace {
bool endsEntry(char16_t c, bool utf16)
{
    switch (c) {
    case 0:
    case u'\n':
    case 12:
    case u'\r':
    case u',':
        return true;
    case 11:
    case u'(':
    case u')':
        return utf16;
    default:
        return false;
    }
}

// A comma ends an entry but not a line, so a comment such as "; a, b" is skipped whole.
bool endsLine(char16_t c, bool utf16)
{
    return c != u',' && endsEntry(c, utf16);
}

// Past the ending character at i (CR LF counts as one).
qsizetype passEnding(QStringView text, qsizetype i)
{
    if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        return i + 2;
    // With i at the end of the text this gives size + 1, which still ends the caller's loop.
    return i + 1;
}
} // namespace

QStringView TrimmedUserEntry(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.sliced(b, e - b);
}

UserFileText DecodeUserTextFile(QByteArrayView content, int eightBitCodePage)
{
    lx::text::TextDecoding how;
    UserFileText out;
    out.text = lx::text::DecodeWholeText(content, eightBitCodePage, &how);
    out.utf16 =
        how.encoding == TextFileEncoding::Utf16LE || how.encoding == TextFileEncoding::Utf16BE;
    return out;
}

bool TSimpleUserTextFileReader::LoadedFromStream(const QByteArray &content)
{
    if (content.size() < 2)
        return false;
    const UserFileText decoded = DecodeUserTextFile(content, m_eightBitPage);
    const bool utf16 = decoded.utf16;
    const QStringView t(decoded.text);
    qsizetype i = 0;
    while (i < t.size()) {
        qsizetype j = i;
        while (j < t.size() && !endsEntry(t[j].unicode(), utf16))
            ++j;
        const QStringView entry = TrimmedUserEntry(t.sliced(i, j - i));
        if (entry.startsWith(u';')) {
            while (j < t.size() && !endsLine(t[j].unicode(), utf16))
                ++j;
        } else if (!entry.isEmpty()) {
            AddIfFormatOK(entry.toString());
        }
        i = passEnding(t, j);
    }
    return true;
}

bool TSimpleUserTextFileReader::LoadedFromFile(const QString &fileName)
{
    if (!DriveAndFileExist(fileName))
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return LoadedFromStream(f.readAll());
}

TEntityRecHolder::TEntityRecHolder(const TEntity_rec &rec) : data(rec)
{
    data.len = static_cast<std::int32_t>(data.human.size());
}

void TEntityRecList::Clear()
{
    m_items.clear();
    m_byFoldedName.clear();
    m_longest = 0;
}

// Clearing comes first, so a load that fails leaves the list empty.
bool TEntityRecList::LoadedFromFile(const QString &fileName)
{
    Clear();
    return TSimpleUserTextFileReader::LoadedFromFile(fileName);
}

void TEntityRecList::LoadUpDefaults()
{
    AddIfFormatOK(QStringLiteral("&gt; 62"));
    AddIfFormatOK(QStringLiteral("&lt; 60"));
    AddIfFormatOK(QStringLiteral("&ast; 42"));
}

void TEntityRecList::AddIfFormatOK(const QString &entry)
{
    if (!entry.startsWith(u'&'))
        return;
    // A tab anywhere wins over a blank as the separator.
    qsizetype split = entry.indexOf(u'\t');
    if (split < 1)
        split = entry.indexOf(u' ');
    if (split < 1)
        return;
    TEntity_rec rec;
    rec.human = entry.left(split);
    const QString value = entry.mid(split + 1).trimmed();
    bool isNumber = false;
    // A value that reads as a number is taken as a code: "&gt; 62" and "&gt; >" both give 62, but
    // "5" gives 5, not the digit's own code.
    const int n = value.toInt(&isNumber);
    if (isNumber)
        rec.char_num = n;
    else if (!value.isEmpty())
        rec.char_num = value.front().unicode();
    m_items.append(TEntityRecHolder(rec));
    // The first of entries equal regardless of case is the one found.
    const QString key = rec.human.toCaseFolded();
    // A later "&GT;" after "&gt;" stays in m_items and is counted, but Find does not reach it.
    if (!m_byFoldedName.contains(key))
        m_byFoldedName.insert(key, static_cast<int>(m_items.size() - 1));
    m_longest = std::max(m_longest, rec.human.size());
}

// The result points into m_items, so it is good only until the list next changes.
const TEntity_rec *TEntityRecList::Find(QStringView name) const
{
    const auto it = m_byFoldedName.constFind(name.toString().toCaseFolded());
    return it == m_byFoldedName.cend() ? nullptr : &m_items[it.value()].data;
}
