#include "platform/files/file_chunker.h"

#include "platform/files/file_moving.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/zip/crc32.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr char kMagic[8] = {'L', 'X', 'C', 'H', 'U', 'N', 'K', '\0'};
constexpr quint16 kVersion = 1;
// Blocks small enough to stay in the processor's second-level cache between reading, checking
// and writing, and large enough to keep the system calls few.
constexpr std::size_t kBlock = 1 << 20;
// The fixed part of a header, before the name.
constexpr int kFixedHeader = 8 + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 4 + 2;

struct ChunkHeader
{
    quint16 flags = 0;
    quint64 fileId = 0;
    quint64 totalSize = 0;
    quint32 index = 0;
    quint32 count = 0;
    quint64 pieceSize = 0;
    quint64 payloadSize = 0;
    quint32 crc = 0;
    QByteArray name;

    QByteArray bytes() const
    {
        QByteArray out(kFixedHeader, '\0');
        char *p = out.data();
        std::memcpy(p, kMagic, 8);
        qToLittleEndian<quint16>(kVersion, p + 8);
        qToLittleEndian<quint16>(flags, p + 10);
        qToLittleEndian<quint64>(fileId, p + 12);
        qToLittleEndian<quint64>(totalSize, p + 20);
        qToLittleEndian<quint32>(index, p + 28);
        qToLittleEndian<quint32>(count, p + 32);
        qToLittleEndian<quint64>(pieceSize, p + 36);
        qToLittleEndian<quint64>(payloadSize, p + 44);
        qToLittleEndian<quint32>(crc, p + 52);
        qToLittleEndian<quint16>(quint16(name.size()), p + 56);
        return out + name;
    }
    // Reads a header from the start of a file; false when it is no chunk header of ours.
    bool read(QFile &in)
    {
        const QByteArray fixed = in.read(kFixedHeader);
        if (fixed.size() != kFixedHeader || std::memcmp(fixed.constData(), kMagic, 8) != 0)
            return false;
        const char *p = fixed.constData();
        if (qFromLittleEndian<quint16>(p + 8) != kVersion)
            return false;
        flags = qFromLittleEndian<quint16>(p + 10);
        fileId = qFromLittleEndian<quint64>(p + 12);
        totalSize = qFromLittleEndian<quint64>(p + 20);
        index = qFromLittleEndian<quint32>(p + 28);
        count = qFromLittleEndian<quint32>(p + 32);
        pieceSize = qFromLittleEndian<quint64>(p + 36);
        payloadSize = qFromLittleEndian<quint64>(p + 44);
        crc = qFromLittleEndian<quint32>(p + 52);
        const quint16 nameLength = qFromLittleEndian<quint16>(p + 56);
        name = in.read(nameLength);
        return name.size() == nameLength;
    }
};

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Opens the chunk file of that suite name for reading; false when it is no readable regular file.
bool openChunk(QFile &file, const QString &name)
{
    const int fd =
        lx::files::OpenRegularFileForReading(name, std::numeric_limits<qint64>::max(), nullptr);
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0)
        ::close(fd);
    return false;
}

} // namespace

QString TFileChunker::ChunkName(const QString &firstChunk, int index)
{
    const qsizetype dot = firstChunk.lastIndexOf(u'.');
    const QString base = dot > firstChunk.lastIndexOf(u'/') ? firstChunk.left(dot) : firstChunk;
    return base + u'.' + QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}

int TFileChunker::MakeChunkFiles(const QString &fileName, const QString &folder)
{
    m_error.clear();
    m_firstChunk.clear();
    if (ChunkSize <= 0) {
        m_error = QStringLiteral("chunk size 0");
        return 0;
    }
    const std::filesystem::path path = lx::files::PathFromName(fileName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = lx::files::DisplayName(fileName) + QStringLiteral(": not a readable file");
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    const std::int64_t total = st.st_size;
    const std::int64_t count64 = std::max<std::int64_t>(1, (total + ChunkSize - 1) / ChunkSize);
    if (count64 > 999999) {
        ::close(fd);
        m_error = QStringLiteral("too many chunks");
        return 0;
    }
    const int count = int(count64);
    const QString outFolder = lx::files::WithoutTrailingSlash(folder);
    const QString first = outFolder + u'/' + nameOf(fileName) + QStringLiteral(".001");
    const quint64 fileId = QRandomGenerator::system()->generate64();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(kBlock);
    std::vector<char> zbuffer(kBlock + kBlock / 8 + 64);
    QStringList written;
    bool ok = true;
    for (int index = 1; index <= count && ok; ++index) {
        const std::int64_t piece =
            std::min<std::int64_t>(ChunkSize, total - std::int64_t(index - 1) * ChunkSize);
        ChunkHeader h;
        h.flags = Compress ? 1 : 0;
        h.fileId = fileId;
        h.totalSize = quint64(total);
        h.index = quint32(index);
        h.count = quint32(count);
        h.pieceSize = quint64(piece);
        h.name = lx::files::NativeFromName(nameOf(fileName));
        const QString chunkName = ChunkName(first, index);
        QString error;
        // A chunk is written whole or not at all. It is not synced to disk: the file it comes
        // from stays, and a damaged chunk fails its CRC when restored.
        lx::AtomicFileWriter out;
        // The header is written again when the CRC and payload size are known.
        ok = out.Open(chunkName, &error) && out.Write(h.bytes());
        z_stream z{};
        if (ok && Compress && ::deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
            out.Fail(ENOMEM);
            ok = false;
        }
        std::uint32_t crc = 0;
        std::uint64_t payload = 0;
        std::int64_t left = piece;
        while (ok && (left > 0 || Compress)) {
            ssize_t n = 0;
            if (left > 0) {
                do
                    n = ::read(fd, buffer.data(),
                               std::size_t(std::min<std::int64_t>(left, kBlock)));
                while (n < 0 && errno == EINTR);
                if (n <= 0) {
                    // A file that shrank while cut is no longer the file measured.
                    out.Fail(n < 0 ? errno : EIO);
                    ok = false;
                    break;
                }
                left -= n;
                crc = lx::zip::Crc32(crc, buffer.data(), std::size_t(n));
            }
            if (!Compress) {
                ok = out.Write(QByteArrayView(buffer.data(), n));
                payload += std::uint64_t(n);
                continue;
            }
            z.next_in = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_in = uInt(n);
            const int flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
            do {
                z.next_out = reinterpret_cast<Bytef *>(zbuffer.data());
                z.avail_out = uInt(zbuffer.size());
                if (::deflate(&z, flush) == Z_STREAM_ERROR) {
                    out.Fail(EIO);
                    ok = false;
                    break;
                }
                const qsizetype have = qsizetype(zbuffer.size() - z.avail_out);
                ok = out.Write(QByteArrayView(zbuffer.data(), have));
                payload += std::uint64_t(have);
            } while (ok && z.avail_out == 0);
            if (flush == Z_FINISH)
                break;
        }
        if (Compress)
            ::deflateEnd(&z);
        if (ok) {
            h.crc = crc;
            h.payloadSize = payload;
            const QByteArray header = h.bytes();
            if (::pwrite(out.Handle(), header.constData(), std::size_t(header.size()), 0) !=
                header.size())
                out.Fail(errno);
        }
        // A writer that never opened has nothing to commit; its error is said already.
        if (out.Handle() >= 0)
            ok = out.Commit(&error) && ok;
        if (ok)
            written.append(chunkName);
        else if (m_error.isEmpty())
            m_error = error;
        MyYieldProcess();
    }
    ::close(fd);
    if (!ok) {
        for (const QString &name : std::as_const(written))
            ::unlink(lx::files::NativeFromName(name).constData());
        return 0;
    }
    m_firstChunk = first;
    return count;
}

bool TFileChunker::RestoreAllChunks(const QString &firstChunk, const QString &folder)
{
    m_error.clear();
    m_restoredFile.clear();
    QFile in;
    ChunkHeader first;
    if (!openChunk(in, firstChunk) || !first.read(in) || first.index != 1 || first.count == 0) {
        m_error = lx::files::DisplayName(firstChunk) + QStringLiteral(": no first chunk");
        return false;
    }
    in.close();
    // The header's name is outside input: only its last part, inside the restore folder.
    QString name = lx::files::NameFromNative(first.name);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0))) {
        m_error = lx::files::DisplayName(firstChunk) + QStringLiteral(": no file name");
        return false;
    }
    const QString outFolder = lx::files::WithoutTrailingSlash(folder);
    const QString target = outFolder + u'/' + name;
    m_restoredFile = target;

    std::vector<char> buffer(kBlock);
    std::vector<char> zbuffer(kBlock);
    QString problem;
    const bool ok = lx::WriteNewFileNoReplace(
        target,
        [&](const lx::NewFileSink &sink) {
            std::uint64_t restored = 0;
            for (quint32 index = 1; index <= first.count; ++index) {
                const QString chunkName = ChunkName(firstChunk, int(index));
                QFile chunk;
                ChunkHeader h;
                if (!openChunk(chunk, chunkName) || !h.read(chunk) || h.index != index ||
                    h.count != first.count || h.fileId != first.fileId ||
                    h.totalSize != first.totalSize || h.flags != first.flags ||
                    quint64(chunk.size() - chunk.pos()) != h.payloadSize) {
                    problem = lx::files::DisplayName(chunkName);
                    return false;
                }
                std::uint32_t crc = 0;
                std::uint64_t piece = 0;
                z_stream z{};
                const bool deflated = h.flags & 1;
                if (deflated && ::inflateInit(&z) != Z_OK)
                    return false;
                bool good = true;
                int rc = Z_OK;
                while (good) {
                    const qint64 n = chunk.read(buffer.data(), qint64(buffer.size()));
                    if (n < 0)
                        good = false;
                    if (n <= 0)
                        break;
                    if (!deflated) {
                        crc = lx::zip::Crc32(crc, buffer.data(), std::size_t(n));
                        piece += std::uint64_t(n);
                        good = piece <= h.pieceSize && sink(QByteArrayView(buffer.data(), n));
                        continue;
                    }
                    z.next_in = reinterpret_cast<Bytef *>(buffer.data());
                    z.avail_in = uInt(n);
                    do {
                        z.next_out = reinterpret_cast<Bytef *>(zbuffer.data());
                        z.avail_out = uInt(zbuffer.size());
                        rc = ::inflate(&z, Z_NO_FLUSH);
                        if (rc != Z_OK && rc != Z_STREAM_END) {
                            good = false;
                            break;
                        }
                        const std::size_t have = zbuffer.size() - z.avail_out;
                        crc = lx::zip::Crc32(crc, zbuffer.data(), have);
                        piece += have;
                        good = piece <= h.pieceSize &&
                               sink(QByteArrayView(zbuffer.data(), qsizetype(have)));
                    } while (good && z.avail_out == 0 && rc != Z_STREAM_END);
                }
                if (deflated) {
                    good = good && rc == Z_STREAM_END;
                    ::inflateEnd(&z);
                }
                if (!good || piece != h.pieceSize || crc != h.crc) {
                    problem = lx::files::DisplayName(chunkName);
                    return false;
                }
                restored += piece;
                MyYieldProcess();
            }
            if (restored != first.totalSize) {
                problem = lx::files::DisplayName(firstChunk);
                return false;
            }
            return true;
        },
        &m_error,
        // On disk before the chunks go; while they stay, a crash loses nothing.
        DeleteChunksAfterRestoring);
    if (!ok) {
        if (!problem.isEmpty())
            m_error = problem + QStringLiteral(": missing, foreign or damaged chunk");
        return false;
    }
    if (DeleteChunksAfterRestoring)
        for (quint32 index = 1; index <= first.count; ++index)
            ::unlink(lx::files::NativeFromName(ChunkName(firstChunk, int(index))).constData());
    return true;
}
