/*
 * Writes and reads the 32-byte little-endian record that goes ahead of a saved list, and lets
 * ResaveEntries overwrite the count at the remembered position.
 */
#include "runtime/lists/stored_list_info.h"

#include "runtime/streams.h"

bool TStoredListInfoHolder::SaveToStream(QIODevice &s)
{
    // A sequential device has no position to return to, so -1 makes ResaveEntries refuse.
    m_savedAt = s.isSequential() ? -1 : s.pos();
    return lx::writeLE(s, m_info.entries) && lx::writeLE(s, m_info.flags) &&
           lx::writeLE(s, m_info.not_for_saving) &&
           lx::writeBytes(s, m_info.spare, sizeof m_info.spare);
}

bool TStoredListInfoHolder::ReadFromStream(QIODevice &s)
{
    m_savedAt = -1;
    TStoredListInfo in{};
    if (!(lx::readLE(s, in.entries) && lx::readLE(s, in.flags) &&
          lx::readLE(s, in.not_for_saving) && lx::readBytes(s, in.spare, sizeof in.spare)))
        return false;
    m_info = in;
    return true;
}

bool TStoredListInfoHolder::ResaveEntries(QIODevice &s)
{
    if (m_savedAt < 0 || s.isSequential())
        return false;
    const qint64 back = s.pos();
    const bool ok = s.seek(m_savedAt) && lx::writeLE(s, m_info.entries);
    // Seeks back even when the rewrite failed.
    return s.seek(back) && ok;
}
