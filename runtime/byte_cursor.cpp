#include "runtime/byte_cursor.h"

#include <QBuffer>

#include <cstring>

namespace lx {

QByteArrayView bytesInMemory(const QIODevice &s)
{
    const auto *buffer = qobject_cast<const QBuffer *>(&s);
    if (!buffer || !buffer->isReadable())
        return {};
    return QByteArrayView(buffer->data());
}

ByteCursor::ByteCursor(QByteArrayView bytes, qint64 pos)
    : m_begin(bytes.data()), m_at(bytes.data() + bytes.size()), m_end(m_at)
{
    if (pos >= 0 && pos <= bytes.size())
        m_at = m_begin + pos;
}

bool ByteCursor::readCountedText(QString &text, bool unicode)
{
    text.clear();
    std::int32_t count = 0;
    if (!readLE(count) || count < 0 || qint64(count) * (unicode ? 2 : 1) > left())
        return false;
    if (!unicode) {
        text = QString::fromLatin1(m_at, count);
        m_at += count;
        return true;
    }
    QString out(count, Qt::Uninitialized);
    std::memcpy(out.data(), m_at, std::size_t(count) * 2);
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        qFromLittleEndian<char16_t>(out.utf16(), count, out.data());
    m_at += qint64(count) * 2;
    text = std::move(out);
    return true;
}

} // namespace lx
