#pragma once

// The suite's stream forms. A stream is any open QIODevice (a QFile, QSaveFile or QBuffer).
// Integers are little-endian. Readers check every length they read against the bytes that
// remain, so a damaged or foreign stream fails instead of allocating without bound.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <type_traits>

namespace lx {

// Bytes between the stream's position and its end. A sequential device reports what it has
// buffered plus a fixed allowance, which bounds what a reader may allocate from it.
qint64 bytesRemaining(const QIODevice &s);

// Writes n bytes; false unless all were written.
[[nodiscard]] bool writeBytes(QIODevice &s, const void *data, qint64 n);
// Reads exactly n bytes; false (and the bytes read so far in data) when fewer arrived.
[[nodiscard]] bool readBytes(QIODevice &s, void *data, qint64 n);
// Moves the position n bytes on; false when fewer than n remain.
[[nodiscard]] bool skipBytes(QIODevice &s, qint64 n);

// The characters of a length-prefixed text, its count read and checked by the caller against
// the bytes that remain: count UTF-16 code units little-endian (unicode), or count Latin-1
// bytes. False, with text empty, when fewer bytes arrived.
[[nodiscard]] bool readCharacters(QIODevice &s, std::int32_t count, bool unicode, QString &text);

template <typename T> [[nodiscard]] bool writeLE(QIODevice &s, T value)
{
    static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
    const T le = qToLittleEndian(value);
    return writeBytes(s, &le, sizeof(T));
}

template <typename T> [[nodiscard]] bool readLE(QIODevice &s, T &value)
{
    static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
    T le{};
    if (!readBytes(s, &le, sizeof(T)))
        return false;
    value = qFromLittleEndian(le);
    return true;
}

// Integers kept inside byte-exact records, read and written at a byte offset.
inline std::int32_t getInt32(const void *record, int offset)
{
    return qFromLittleEndian<std::int32_t>(static_cast<const char *>(record) + offset);
}
inline void putInt32(void *record, int offset, std::int32_t value)
{
    qToLittleEndian<std::int32_t>(value, static_cast<char *>(record) + offset);
}

// Reads a random-access device through a block of its bytes, so that a reader making many
// small reads costs a copy each instead of a call into the device and, for a file, a query of
// its size to the system. Positions are the device's own. The device's size is taken once: it
// must not change while this reads. Destroying this leaves the device just after the bytes
// read. Open() fails on a sequential device: read that one directly.
class BlockReader final : public QIODevice
{
public:
    explicit BlockReader(QIODevice &device, qint64 blockBytes = qint64(1) << 20);
    ~BlockReader() override;
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    [[nodiscard]] bool open();
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QIODevice &m_device;
    QByteArray m_block;
    qint64 m_blockStart = 0; // the device position of the block's first byte
    qint64 m_blockFill = 0;
    qint64 m_pos = 0;
    qint64 m_size = 0;
};

// Writes to a random-access device through a block, handing it whole blocks: many small
// writes cost a copy each. Positions are the device's own; a seek hands over what is held
// first. Flush() hands it over and tells whether every byte was written; destroying this
// flushes too and leaves the device just after the bytes written.
class BlockWriter final : public QIODevice
{
public:
    explicit BlockWriter(QIODevice &device, qint64 blockBytes = qint64(1) << 20);
    ~BlockWriter() override;
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    [[nodiscard]] bool open();
    [[nodiscard]] bool flush();
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QIODevice &m_device;
    QByteArray m_block;
    qint64 m_blockSize;
    qint64 m_blockStart = 0; // the device position of the block's first byte
    bool m_failed = false;
};

} // namespace lx

// The stream form of a string in every saved file of the suite: a signed 32-bit count of
// UTF-16 code units, then the code units little-endian. ReadAString gives back exactly what
// WriteAString wrote; it fails on a negative count or one larger than the bytes that remain.
[[nodiscard]] bool WriteAString(QIODevice &s, const QString &text);
[[nodiscard]] bool ReadAString(QIODevice &s, QString &text);

// A short string: one length byte, then that many 8-bit characters.
[[nodiscard]] bool WriteShortString(QIODevice &s, const QByteArray &text);
[[nodiscard]] bool ReadShortString(QIODevice &s, QByteArray &text);

// A length-prefixed text in a list's string width: a signed 32-bit character count, then the
// characters as UTF-16 code units (unicode) or as Latin-1 bytes (8-bit; characters above
// U+00FF are written as "?").
[[nodiscard]] bool WriteUnknownLengthPointer(QIODevice &s, const QString &text, bool unicode);
[[nodiscard]] bool ReadUnknownLengthPointer(QIODevice &s, QString &text, bool unicode);
