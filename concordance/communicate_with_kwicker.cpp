/*
 * Keeps pairs of file number and byte position and carries them through a stream as a count
 * followed by the pairs, so the reading and writing methods must keep the same field order.
 */
#include "concordance/communicate_with_kwicker.h"

#include "runtime/streams.h"

#include <QSet>

#include <algorithm>

T1LongintList TKwickerJumpToList::Filenumbers() const
{
    T1LongintList out;
    QSet<std::int32_t> seen;
    for (const TKwickerJumpTo &p : m_items)
        if (!seen.contains(p.file_number)) {
            seen.insert(p.file_number);
            out.append(p.file_number);
        }
    return out;
}

bool TKwickerJumpToList::SaveToStream(QIODevice &s)
{
    // This reorders the list itself, so At and Filenumbers give another order afterwards; pairs at
    // equal positions keep theirs, whatever their file.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TKwickerJumpTo &a, const TKwickerJumpTo &b) {
                         return a.byte_position < b.byte_position;
                     });
    if (!lx::writeLE<std::int32_t>(s, std::int32_t(m_items.size())))
        return false;
    for (const TKwickerJumpTo &p : m_items)
        if (!lx::writeLE(s, p.file_number) || !lx::writeLE(s, p.byte_position))
            return false;
    return true;
}

bool TKwickerJumpToList::ReadFromStream(QIODevice &s)
{
    std::int32_t n = 0;
    if (!lx::readLE(s, n))
        return false;
    // A count of zero or below reads no pairs and still succeeds.
    for (std::int32_t i = 0; i < n; ++i) {
        TKwickerJumpTo p{};
        if (!lx::readLE(s, p.file_number) || !lx::readLE(s, p.byte_position))
            return false;
        m_items.push_back(p);
    }
    return true;
}
