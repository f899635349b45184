/*
 * Writes and reads string lists as a count followed by the strings, keeps strings with integer
 * lists, and shortens number lists to ranges. AddOrFind looks a text up through IndexOf before it
 * appends; the hash holds positions in the item list, so both must change together.
 */
#include "runtime/string_lists.h"

#include "runtime/streams.h"

#include <algorithm>

bool TMyStreamableStringlist::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE<std::int32_t>(s, static_cast<std::int32_t>(size())))
        return false;
    for (const QString &line : *this) {
        if (!WriteAString(s, line))
            return false;
    }
    return true;
}

bool TMyStreamableStringlist::ReadFromStream(QIODevice &s)
{
    clear();
    std::int32_t n = 0;
    // Every string takes at least its 4-byte count.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 4 > lx::bytesRemaining(s))
        return false;
    // The check above bounds n by the bytes left, so a damaged count cannot ask for a huge list
    // here.
    reserve(n);
    for (std::int32_t i = 0; i < n; ++i) {
        QString line;
        if (!ReadAString(s, line))
            return false;
        append(std::move(line));
    }
    return true;
}

int TStringlistWithIntegerList::AddOrFind(const QString &text)
{
    const int at = IndexOf(text);
    if (at >= 0)
        return at;
    m_items.append(Item{text, {}});
    m_index.insert(text, Count() - 1);
    return Count() - 1;
}

int TStringlistWithIntegerList::IndexOf(const QString &text) const
{
    return m_index.value(text, -1);
}

QString HumanAbbreviatedNumberListString(const QList<std::int32_t> &numbers)
{
    QList<std::int32_t> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList parts;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        // Compared in 64 bits, as adding 1 to the largest 32-bit value would overflow. For {1, 2,
        // 3, 5} j stops at 2, giving "1-3".
        while (j + 1 < sorted.size() && qint64(sorted[j + 1]) == qint64(sorted[j]) + 1)
            ++j;
        parts.append(j > i ? QString::number(sorted[i]) + u'-' + QString::number(sorted[j])
                           : QString::number(sorted[i]));
        i = j + 1;
    }
    return parts.join(u',');
}
