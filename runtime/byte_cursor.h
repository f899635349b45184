#pragma once

// Fields of a stream whose bytes are all in memory, read straight from those bytes. A reader
// of many small fields then copies each one instead of making a device call per field, and
// moves the device on once at the end.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <type_traits>

namespace lx {

// The bytes of s when it is a QBuffer open for reading, which hold its whole content at the
// device's own positions; a null view for any other device. The view is valid while the
// buffer is open and unchanged.
QByteArrayView bytesInMemory(const QIODevice &s);

// Reads the suite's stream forms (little-endian integers, length-prefixed texts) from bytes,
// each checked against their end, as the stream readers of runtime/streams.h do.
class ByteCursor
{
public:
    // Starts at offset pos of bytes (at their end when pos lies outside them).
    ByteCursor(QByteArrayView bytes, qint64 pos);

    qint64 pos() const { return m_at - m_begin; }
    qint64 left() const { return m_end - m_at; }

    template <typename T> [[nodiscard]] bool readLE(T &value)
    {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        if (left() < qint64(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_at);
        m_at += sizeof(T);
        return true;
    }
    // A text as WriteUnknownLengthPointer writes it: a signed 32-bit count, then count UTF-16
    // code units (unicode) or Latin-1 bytes. False, with text empty, on a negative count or
    // one past the end.
    [[nodiscard]] bool readCountedText(QString &text, bool unicode);

private:
    const char *m_begin;
    const char *m_at;
    const char *m_end;
};

} // namespace lx
