/*
 * Orders tag starts and carries them to and from a binary stream. Saving writes them in their
 * current order, and loading appends them as they come without sorting, so the order on disk is
 * the order in memory.
 */
#include "runtime/section_starts.h"

#include "runtime/streams.h"

#include <algorithm>

int SortSectionTags(const TSectionStartHolder &a, const TSectionStartHolder &b)
{
    // The positions are compared, not subtracted, because the difference of two 64-bit values may
    // not fit the int result.
    if (a.data.byte_position != b.data.byte_position)
        return a.data.byte_position < b.data.byte_position ? -1 : 1;
    return a.data.text.compare(b.data.text);
}

void TSectionStartsList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const auto &a, const auto &b) { return SortSectionTags(a, b) < 0; });
}

bool TSectionStartsList::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE(s, static_cast<std::int32_t>(m_items.size())))
        return false;
    for (const TSectionStartHolder &h : m_items)
        if (!lx::writeLE(s, static_cast<std::int64_t>(h.data.byte_position)) ||
            !WriteAString(s, h.data.text))
            return false;
    return true;
}

bool TSectionStartsList::LoadFromStream(QIODevice &s)
{
    // Cleared before the count is read, so a failed or negative count leaves an empty list.
    m_items.clear();
    std::int32_t count = 0;
    if (!lx::readLE(s, count) || count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        TSectionTagRec rec;
        std::int64_t pos = 0;
        if (!lx::readLE(s, pos) || !ReadAString(s, rec.text))
            return false;
        rec.byte_position = pos;
        m_items.append(TSectionStartHolder{rec});
    }
    return true;
}
