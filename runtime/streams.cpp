/*
 * Turns integers, strings and raw bytes into their stream forms and back, and puts a block of
 * memory between small reads or writes and a device. The string functions rest on readBytes and
 * writeBytes, and a false from these is passed straight up. A length-prefixed reader takes the
 * count, tests it against bytesRemaining and only then lets readCharacters allocate. BlockReader
 * and BlockWriter need their own open() first; they open unbuffered, so QIODevice keeps no second
 * buffer and their positions stay in step with its own.
 */
#include "runtime/streams.h"

#include <algorithm>
#include <cstring>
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
    // A position past the end would give a negative number, so it counts as nothing left.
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
    // One read may bring fewer bytes than asked for, so it repeats until n are in; a read giving 0
    // or an error ends it as a failure.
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
    // The test comes before the seek because a file can be positioned past its end without an
    // error. For a sequential device the allowance makes this test loose, and the result of skip
    // decides.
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
    // The text is handed over only after a full read, so a failure leaves it empty.
    text = std::move(out);
    return true;
}

// A block size below 1 becomes 1, since readData takes an empty fill as the end of the data.
BlockReader::BlockReader(QIODevice &device, qint64 blockBytes)
    : m_device(device), m_block(std::max<qint64>(blockBytes, 1), Qt::Uninitialized)
{
}

BlockReader::~BlockReader()
{
    // The device usually stands at the end of the last block fetched, beyond what the caller has
    // read, so it is moved back to m_pos.
    if (isOpen())
        m_device.seek(m_pos);
}

bool BlockReader::open()
{
    if (m_device.isSequential() || !m_device.isReadable())
        return false;
    m_pos = m_device.pos();
    m_size = m_device.size();
    m_blockStart = m_pos;
    m_blockFill = 0;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered) && QIODevice::seek(m_pos);
}

bool BlockReader::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    // Only the position changes: the block is kept, so a seek within it costs no device read.
    m_pos = pos;
    return true;
}

qint64 BlockReader::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 inBlock = m_blockStart + m_blockFill - m_pos;
        // Both tests are needed, as after a seek backwards inBlock is positive although m_pos lies
        // before the block. For a block at 1000 holding 100 bytes, a read of 30 at 1090 copies 10,
        // refills at 1100 and copies 20.
        if (m_pos >= m_blockStart && inBlock > 0) {
            const qint64 n = std::min(inBlock, maxSize - done);
            std::memcpy(data + done, m_block.constData() + (m_pos - m_blockStart), size_t(n));
            done += n;
            m_pos += n;
            continue;
        }
        if (m_pos >= m_size || (m_device.pos() != m_pos && !m_device.seek(m_pos)))
            break;
        m_blockStart = m_pos;
        // An error from the device (-1) becomes an empty fill, so the bytes copied so far are
        // still returned.
        m_blockFill = std::max<qint64>(m_device.read(m_block.data(), m_block.size()), 0);
        if (m_blockFill == 0)
            break;
    }
    return done;
}

qint64 BlockReader::writeData(const char *, qint64)
{
    return -1;
}

BlockWriter::BlockWriter(QIODevice &device, qint64 blockBytes)
    : m_device(device), m_blockSize(std::max<qint64>(blockBytes, 1))
{
}

BlockWriter::~BlockWriter()
{
    // The result is lost here; a caller that must know whether the bytes were written calls
    // flush() itself first.
    if (isOpen())
        (void)flush();
}

bool BlockWriter::open()
{
    if (m_device.isSequential() || !m_device.isWritable())
        return false;
    m_blockStart = m_device.pos();
    m_block.reserve(m_blockSize);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           QIODevice::seek(m_blockStart);
}

bool BlockWriter::flush()
{
    if (!m_block.isEmpty()) {
        if (m_device.pos() != m_blockStart && !m_device.seek(m_blockStart))
            m_failed = true;
        else if (m_device.write(m_block) != m_block.size())
            m_failed = true;
        // The start moves on and the block is emptied even after a failure, but m_failed stays
        // set, so later flushes report false and writeData refuses more.
        m_blockStart += m_block.size();
        m_block.resize(0);
    }
    return !m_failed;
}

qint64 BlockWriter::size() const
{
    // Held bytes may overwrite old data or extend it: with a device of 500 bytes, 50 held at 480
    // give 530, while 50 held at 100 leave 500.
    return std::max(m_device.size(), m_blockStart + m_block.size());
}

bool BlockWriter::seek(qint64 pos)
{
    // The block is one unbroken range from m_blockStart, so it must be written out before the
    // position jumps.
    if (!flush() || !QIODevice::seek(pos))
        return false;
    m_blockStart = pos;
    return true;
}

qint64 BlockWriter::readData(char *, qint64)
{
    return -1;
}

qint64 BlockWriter::writeData(const char *data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    if (m_block.size() + maxSize > m_blockSize && !flush())
        return -1;
    // Any bytes held before have been flushed by the test above, so a large write can go straight
    // to the device without overtaking them.
    if (maxSize >= m_blockSize) {
        if (m_device.pos() != m_blockStart && !m_device.seek(m_blockStart))
            return -1;
        const qint64 n = m_device.write(data, maxSize);
        if (n > 0)
            m_blockStart += n;
        return n;
    }
    m_block.append(data, maxSize);
    return maxSize;
}

} // namespace lx

bool WriteAString(QIODevice &s, const QString &text)
{
    // Refused before the count is written, so a text that is too long leaves nothing in the
    // stream.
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
    // The count is doubled in 64 bits, so a huge one cannot wrap round and pass the test.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 2 > lx::bytesRemaining(s))
        return false;
    return lx::readCharacters(s, n, true, text);
}

bool WriteShortString(QIODevice &s, const QByteArray &text)
{
    // The length byte holds at most 255, so a text of 300 bytes is stored as its first 255.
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

// The width is not stored, so the reader must be given the same unicode value.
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
