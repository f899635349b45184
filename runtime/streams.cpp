#include "runtime/streams.h"

#include <limits>

namespace {
// What a reader may take from a device whose size is unknown.
constexpr qint64 kSequentialAllowance = qint64(1) << 28;
} // namespace

namespace lx {

qint64 bytesRemaining(const QIODevice &s)
{
    if (s.isSequential())
        return s.bytesAvailable() + kSequentialAllowance;
    return std::max<qint64>(0, s.size() - s.pos());
}

bool writeBytes(QIODevice &s, const void *data, qint64 n)
{
    if (n < 0)
        return false;
    if (n == 0)
        return true;
    return s.write(static_cast<const char *>(data), n) == n;
}

bool readBytes(QIODevice &s, void *data, qint64 n)
{
    if (n < 0)
        return false;
    qint64 done = 0;
    while (done < n) {
        const qint64 got = s.read(static_cast<char *>(data) + done, n - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool skipBytes(QIODevice &s, qint64 n)
{
    if (n < 0 || bytesRemaining(s) < n)
        return false;
    if (!s.isSequential())
        return s.seek(s.pos() + n);
    return s.skip(n) == n;
}

bool readCharacters(QIODevice &s, std::int32_t count, bool unicode, QString &text)
{
    text.clear();
    if (count < 0)
        return false;
    if (!unicode) {
        QByteArray bytes(count, Qt::Uninitialized);
        if (!readBytes(s, bytes.data(), count))
            return false;
        text = QString::fromLatin1(bytes);
        return true;
    }
    QString out(count, Qt::Uninitialized);
    if (!readBytes(s, out.data(), qint64(count) * 2))
        return false;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        qFromLittleEndian<char16_t>(out.utf16(), count, out.data());
    text = std::move(out);
    return true;
}

} // namespace lx

bool WriteAString(QIODevice &s, const QString &text)
{
    if (text.size() > std::numeric_limits<std::int32_t>::max() / 2)
        return false;
    if (!lx::writeLE<std::int32_t>(s, static_cast<std::int32_t>(text.size())))
        return false;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        return lx::writeBytes(s, text.utf16(), qint64(text.size()) * 2);
    } else {
        QByteArray le(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), le.data());
        return lx::writeBytes(s, le.constData(), le.size());
    }
}

bool ReadAString(QIODevice &s, QString &text)
{
    text.clear();
    std::int32_t n = 0;
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 2 > lx::bytesRemaining(s))
        return false;
    return lx::readCharacters(s, n, true, text);
}

bool WriteShortString(QIODevice &s, const QByteArray &text)
{
    const auto n = static_cast<std::uint8_t>(std::min<qsizetype>(text.size(), 255));
    return lx::writeLE(s, n) && lx::writeBytes(s, text.constData(), n);
}

bool ReadShortString(QIODevice &s, QByteArray &text)
{
    text.clear();
    std::uint8_t n = 0;
    if (!lx::readLE(s, n))
        return false;
    QByteArray out(n, '\0');
    if (!lx::readBytes(s, out.data(), n))
        return false;
    text = std::move(out);
    return true;
}

bool WriteUnknownLengthPointer(QIODevice &s, const QString &text, bool unicode)
{
    if (unicode)
        return WriteAString(s, text);
    const QByteArray bytes = text.toLatin1();
    return lx::writeLE<std::int32_t>(s, static_cast<std::int32_t>(bytes.size())) &&
           lx::writeBytes(s, bytes.constData(), bytes.size());
}

bool ReadUnknownLengthPointer(QIODevice &s, QString &text, bool unicode)
{
    if (unicode)
        return ReadAString(s, text);
    text.clear();
    std::int32_t n = 0;
    if (!lx::readLE(s, n) || n < 0 || n > lx::bytesRemaining(s))
        return false;
    return lx::readCharacters(s, n, false, text);
}
