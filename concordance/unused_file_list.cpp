/*
 * Keeps two lists of owned records: texts with a date, a word count and a name, which can be saved
 * and read back, and numbered merge records. Saving turns each text into a fixed 56-byte
 * little-endian block plus a zero-ended UTF-16 name, and reading reverses this for three kinds of
 * count mark. The count mark is read first, then the version, since together they decide whether
 * names follow. Reading adds through Add(), so what the list held before stays in front.
 */
#include "concordance/unused_file_list.h"

#include "platform/text/locale_collation.h"
#include "runtime/streams.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kOldPartSize = sizeof(TUnusedFileRecOLd);

// Fields are placed one by one at offsets 0, 8 and 12, in little-endian order, so the saved bytes
// do not depend on the machine's byte order. oldPartFrom() must use the same offsets.
QByteArray oldPartBytes(const TUnusedFileRecOLd &r)
{
    QByteArray b(kOldPartSize, '\0');
    char *p = b.data();
    qToLittleEndian<double>(r.Juliandate, p);
    qToLittleEndian<std::int32_t>(r.wordcount, p + 8);
    std::memcpy(p + 12, r.spare, sizeof r.spare);
    return b;
}

TUnusedFileRecOLd oldPartFrom(const char *p)
{
    TUnusedFileRecOLd r{};
    r.Juliandate = qFromLittleEndian<double>(p);
    r.wordcount = qFromLittleEndian<std::int32_t>(p + 8);
    std::memcpy(r.spare, p + 12, sizeof r.spare);
    return r;
}

// A name as UTF-16 code units followed by a zero unit.
bool writeZeroEndedWide(QIODevice &s, const QString &text)
{
    // The buffer starts zeroed and has one unit more than the text, which gives the end mark: "ab"
    // takes 6 bytes, the last two zero.
    QByteArray b(qsizetype(text.size() + 1) * 2, '\0');
    qToLittleEndian<char16_t>(text.utf16(), text.size(), b.data());
    return lx::writeBytes(s, b.constData(), b.size());
}

// Reads code units up to the zero unit; false when the stream ends first.
bool readZeroEndedWide(QIODevice &s, QString &text)
{
    text.clear();
    for (;;) {
        char16_t unit = 0;
        if (!lx::readLE(s, unit))
            return false;
        if (unit == 0)
            return true;
        text.append(QChar(unit));
    }
}

} // namespace

void TUnusedFileList::Add(const TUnusedFileRec &e)
{
    m_items.push_back(std::make_unique<TUnusedFileFrecHolder>(e));
}

void TUnusedFileList::Clear()
{
    fversion_num = std::max(fversion_num, 1);
    m_items.clear();
    m_items.shrink_to_fit();
}

int TUnusedFileList::IndexOfAFilename(const QString &fname) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->data.filename.compare(fname, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TUnusedFileList::SortAlphabetically()
{
    // The stable sort leaves names that compare equal in the order they were added.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        return Compare2Strings(a->data.filename, b->data.filename) < 0;
    });
}

TUnusedFileRec TUnusedFileList::UnusedFileRecordAt(int i) const
{
    return i >= 0 && i < Count() ? m_items[size_t(i)]->data : TUnusedFileRec{};
}

bool TUnusedFileList::SaveToStream(QIODevice &s, bool)
{
    // Three texts give the mark -3. An empty list cannot use 0, because ReadFromStream() takes a
    // mark of 0 or more as the layout without a version.
    const std::int32_t mark = m_items.empty() ? lxunused::NoTexts : -std::int32_t(Count());
    fversion_num = std::max(fversion_num, 1);
    if (!lx::writeLE(s, mark) || !lx::writeLE(s, fversion_num))
        return false;
    for (const auto &item : m_items) {
        const QByteArray old = oldPartBytes(item->data.old);
        if (!lx::writeBytes(s, old.constData(), old.size()) ||
            !writeZeroEndedWide(s, item->data.filename))
            return false;
    }
    return true;
}

bool TUnusedFileList::ReadFromStream(QIODevice &s, bool)
{
    std::int32_t mark = 0;
    if (!lx::readLE(s, mark))
        return false;
    std::int64_t count = 0;
    if (mark == lxunused::NoTexts) {
        if (!lx::readLE(s, fversion_num))
            return false;
    } else if (mark >= 0) {
        fversion_num = 0;
        count = mark;
    } else {
        if (!lx::readLE(s, fversion_num))
            return false;
        // Widened before the sign is turned, since the lowest int32 has no positive counterpart in
        // 32 bits.
        count = -std::int64_t(mark);
    }
    // Every text takes its 56 bytes, and a name at least its zero unit.
    const qint64 perText = kOldPartSize + (fversion_num >= 1 ? 2 : 0);
    // With names a text needs at least 58 bytes, so 116 bytes left can hold 2 texts and a count of
    // 3 is refused before anything is added.
    if (count > lx::bytesRemaining(s) / perText)
        return false;
    QByteArray old(kOldPartSize, '\0');
    for (std::int64_t i = 0; i < count; ++i) {
        TUnusedFileRec rec;
        if (!lx::readBytes(s, old.data(), old.size()))
            return false;
        rec.old = oldPartFrom(old.constData());
        if (fversion_num >= 1 && !readZeroEndedWide(s, rec.filename))
            return false;
        Add(rec);
    }
    return true;
}

void TConcEntryMergeRecList::Add(const TConcEntryMergeRec &e)
{
    m_items.push_back(std::make_unique<TConcEntryMergeRecHolder>(e));
}

int TConcEntryMergeRecList::IndexOfN(std::int32_t n) const
{
    // Record n is expected at index n - 1, so number 3 is tried at index 2 first; the range test
    // keeps that access inside the list.
    if (n >= 1 && n <= Count() && m_items[size_t(n - 1)]->data.merge_num == n)
        return n - 1;
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->data.merge_num == n)
            return i;
    return -1;
}
