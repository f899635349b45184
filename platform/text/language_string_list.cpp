/*
 * Keeps a numbered word list beside a hash from word to number, and saves and loads it as
 * little-endian binary. Append is where both containers grow, and loading goes through it too, so
 * the hash is rebuilt rather than stored.
 */
#include "platform/text/language_string_list.h"

#include <QtEndian>

#include <vector>

namespace {

bool writeInt(QIODevice &s, std::int32_t v)
{
    const std::int32_t le = qToLittleEndian(v);
    return s.write(reinterpret_cast<const char *>(&le), 4) == 4;
}

bool readInt(QIODevice &s, std::int32_t &v)
{
    std::int32_t le = 0;
    if (s.read(reinterpret_cast<char *>(&le), 4) != 4)
        return false;
    v = qFromLittleEndian(le);
    return true;
}

qint64 bytesLeft(const QIODevice &s)
{
    return s.isSequential() ? s.bytesAvailable() : s.size() - s.pos();
}

} // namespace

int TLanguageStringlist::Append(const QString &word)
{
    const int n = int(m_words.size());
    m_words.append(word);
    // Append does not look for an existing word; for a repeated one, insert replaces the number,
    // so IndexOf then gives the later position.
    m_index.insert(word, n);
    return n;
}

int TLanguageStringlist::FindOrAdd(const QString &word)
{
    const int i = IndexOf(word);
    return i >= 0 ? i : Append(word);
}

void TLanguageStringlist::Clear()
{
    m_words.clear();
    m_index.clear();
}

bool TLanguageStringlist::SaveToStream(QIODevice &s) const
{
    // A failed write returns at once, and what was already written stays in the device.
    if (!writeInt(s, std::int32_t(m_lcid)) || !writeInt(s, std::int32_t(m_words.size())))
        return false;
    std::vector<char16_t> buf;
    for (const QString &w : m_words) {
        if (!writeInt(s, std::int32_t(w.size())))
            return false;
        buf.resize(std::size_t(w.size()));
        qToLittleEndian<char16_t>(w.utf16(), w.size(), buf.data());
        const qint64 bytes = qint64(buf.size()) * 2;
        if (s.write(reinterpret_cast<const char *>(buf.data()), bytes) != bytes)
            return false;
    }
    return true;
}

bool TLanguageStringlist::ReadFromStream(QIODevice &s)
{
    Clear();
    std::int32_t lcid = 0;
    std::int32_t n = 0;
    // Each word needs at least its 4-byte length, so a count of 1000 needs 4000 bytes left.
    // Checking this first keeps a damaged count from driving the reserve below.
    if (!readInt(s, lcid) || !readInt(s, n) || n < 0 || qint64(n) * 4 > bytesLeft(s))
        return false;
    // Clear leaves the locale alone, so a failure in a later word empties the list but keeps this
    // new value.
    m_lcid = std::uint32_t(lcid);
    m_words.reserve(n);
    std::vector<char16_t> buf;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t len = 0;
        if (!readInt(s, len) || len < 0 || qint64(len) * 2 > bytesLeft(s)) {
            Clear();
            return false;
        }
        buf.resize(std::size_t(len));
        const qint64 bytes = qint64(len) * 2;
        if (s.read(reinterpret_cast<char *>(buf.data()), bytes) != bytes) {
            Clear();
            return false;
        }
        qFromLittleEndian<char16_t>(buf.data(), len, buf.data());
        Append(QString::fromUtf16(buf.data(), len));
    }
    return true;
}
