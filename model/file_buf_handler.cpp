#include "model/file_buf_handler.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/native_names.h"
#include "platform/resources/resources.h"
#include "platform/runtime/globals.h"
#include "platform/runtime/logging.h"
#include "platform/runtime/scrambling.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens a regular file by its suite name for reading; false for anything else.
bool openRegular(const QString &name, QFile &file, QString &error)
{
    const QByteArray native = lx::files::NativeFromName(name);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error =
            QStringLiteral("cannot open %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("%1 is not a file").arg(name);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = QStringLiteral("cannot open %1").arg(name);
        return false;
    }
    return true;
}

QString hex(qint64 v, int digits)
{
    return QStringLiteral("%1").arg(quint64(v), digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool IsScrambledTextName(const QString &fileName, bool forceScrambled)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= slash)
        return false;
    const QStringView ext = QStringView(fileName).mid(dot);
    if (ext.size() < 5)
        return false;
    return forceScrambled || ext.compare(QLatin1String(".LXencrypted"), Qt::CaseInsensitive) == 0;
}

TMyMemoryStream::TMyMemoryStream(QString fullFilename, bool theLot, qint64 windowStart,
                                 std::uint32_t spareBufferSize, bool zipped)
    : FullFilename(std::move(fullFilename)), fMemStartReadingFromByte(windowStart), the_lot(theLot),
      fSpareBufferSize(spareBufferSize), Zipped(zipped)
{
}

TBytesLoadedRec TMyMemoryStream::failed(const QString &why)
{
    m_error = why;
    if (global_keeping_log)
        AddToLogFile(why);
    finishBlock(0);
    GotThisRun = TBytesLoadedRec{0, std::int32_t(m_block.size())};
    return GotThisRun;
}

bool TMyMemoryStream::AnalyseTextSize(std::int32_t zipEntry)
{
    MyYieldProcess();
    m_error.clear();
    fcomplete_file_size = 0;
    fchunks_altogether = 0;
    if (Zipped) {
        const QString archive = ZipArchiveNameOf(FullFilename);
        lx::zip::ZipArchive z;
        if (archive.isEmpty() || !z.open(archive)) {
            m_error = QStringLiteral("cannot open the archive of %1").arg(FullFilename);
            return false;
        }
        const qint64 size = z.uncompressedSize(zipEntry - 1);
        if (size < 0) {
            m_error = QStringLiteral("no entry %1 in %2").arg(zipEntry).arg(archive);
            return false;
        }
        fcomplete_file_size = size;
        return true; // a member is always one chunk
    }
    QFile f;
    if (!openRegular(FullFilename, f, m_error))
        return false;
    fcomplete_file_size = f.size();
    if (global_keeping_log)
        AddToLogFile(lx::Format(QStringLiteral("Analysing %s: %0.n bytes"),
                                {FullFilename, double(fcomplete_file_size)}));
    fchunks_altogether = std::int32_t(fcomplete_file_size / kChunkBytes);
    return true;
}

void TMyMemoryStream::finishBlock(qint64 loaded)
{
    m_block.resize(qsizetype(loaded + kBlockExtra));
    char *b = m_block.data();
    b[loaded] = ' ';
    std::fill(b + loaded + 1, b + loaded + kBlockExtra, '\0');
}

TBytesLoadedRec TMyMemoryStream::loadedZipEntry(std::int32_t zipEntry)
{
    const QString archive = ZipArchiveNameOf(FullFilename);
    QByteArray entry;
    QString why;
    if (archive.isEmpty() ||
        !lx::zip::ExtractEntryOf(archive, zipEntry - 1, entry, MaxEntrySize, &why))
        return failed(QStringLiteral("cannot extract %1: %2").arg(FullFilename, why));
    fcomplete_file_size = entry.size();
    qint64 from = 0, n = entry.size();
    if (!the_lot) {
        fMemStartReadingFromByte -= fMemStartReadingFromByte % 256;
        from = std::min<qint64>(fMemStartReadingFromByte, entry.size());
        n = std::clamp<qint64>(qint64(fSpareBufferSize) - 2, 0, entry.size() - from);
    }
    fGetChunkFrom = from;
    const qint64 entrySize = entry.size();
    if (from == 0 && n == entrySize) {
        m_block = std::move(entry); // the whole member: its buffer becomes the block
    } else {
        m_block.resize(qsizetype(n + kBlockExtra));
        std::memcpy(m_block.data(), entry.constData() + from, size_t(n));
    }
    finishBlock(n);
    // The whole member is one chunk: the processor's chunk loop ends after it.
    Last_chunk_ended_at = entrySize;
    GotThisRun = TBytesLoadedRec{std::int32_t(n), std::int32_t(m_block.size())};
    return GotThisRun;
}

TBytesLoadedRec TMyMemoryStream::BytesLoadedFromAFile(bool forceScrambled, std::int32_t zipEntry,
                                                      qint64 start)
{
    MyYieldProcess();
    m_error.clear();
    if (Zipped)
        return loadedZipEntry(zipEntry);
    QFile f;
    QString why;
    if (!openRegular(FullFilename, f, why))
        return failed(why);
    encrypted_stream = IsScrambledTextName(FullFilename, forceScrambled);
    encryption_mark_size = encrypted_stream ? std::uint32_t(kMarkBytes) : 0;
    return BytesLoadedFromAStream(f, start);
}

TBytesLoadedRec TMyMemoryStream::BytesLoadedFromAStream(QIODevice &source, qint64 start)
{
    const qint64 size = source.size();
    qint64 loaded = 0;
    if (the_lot) {
        fGetChunkFrom = std::max<qint64>(start, 0);
        loaded = std::clamp<qint64>(size - fGetChunkFrom, 0, kChunkBytes);
        Last_chunk_ended_at = fGetChunkFrom + loaded;
        if (global_keeping_log)
            AddToLogFile(lx::Format(
                QStringLiteral("Last chunk ended at %s, getting from %s: have just read %s bytes"),
                {hex(Last_chunk_ended_at, 8), hex(fGetChunkFrom, 8), hex(loaded, 6)}));
    } else {
        fMemStartReadingFromByte = std::max<qint64>(fMemStartReadingFromByte, 0);
        fMemStartReadingFromByte -= fMemStartReadingFromByte % 256;
        fGetChunkFrom = fMemStartReadingFromByte;
        loaded = std::clamp<qint64>(qint64(fSpareBufferSize) - 2, 0,
                                    std::max<qint64>(size - fGetChunkFrom, 0));
    }
    m_block.resize(qsizetype(loaded + kBlockExtra));
    if (loaded > 0) {
        if (!source.seek(fGetChunkFrom))
            return failed(QStringLiteral("cannot seek in %1").arg(FullFilename));
        qint64 got = 0;
        while (got < loaded) {
            const qint64 n = source.read(m_block.data() + got, loaded - got);
            if (n < 0)
                return failed(QStringLiteral("cannot read %1").arg(FullFilename));
            if (n == 0)
                break; // the file shrank since it was measured
            got += n;
        }
        loaded = got;
        if (the_lot)
            Last_chunk_ended_at = fGetChunkFrom + loaded;
    }
    finishBlock(loaded);
    if (loaded > 0 && encrypted_stream)
        unscramble(source);
    GotThisRun = TBytesLoadedRec{std::int32_t(loaded), std::int32_t(m_block.size())};
    return GotThisRun;
}

// The chunk holds file bytes [fGetChunkFrom, fGetChunkFrom + loaded). Text units from byte 104
// are restored by their place in the scrambled text; the mark (bytes 2 to 103) is blanked with
// spaces so that it never reaches the text.
void TMyMemoryStream::unscramble(QIODevice &source)
{
    const qint64 loaded = m_block.size() - kBlockExtra;
    const qint64 chunkEnd = fGetChunkFrom + loaded;
    char *b = m_block.data();
    for (qint64 p = std::max<qint64>(fGetChunkFrom, 2);
         p < std::min<qint64>(chunkEnd, kScrambledTextStart); ++p)
        b[p - fGetChunkFrom] = (p % 2 == 0) ? ' ' : '\0';
    if (chunkEnd <= kScrambledTextStart)
        return;
    // The mark, read again from the file: 51 units, cut at the first 0xFFFF.
    QByteArray markBytes(kMarkBytes, '\0');
    if (!source.seek(2) || source.read(markBytes.data(), kMarkBytes) != kMarkBytes)
        return;
    std::array<char16_t, kScrambledMarkUnits> markUnits{};
    qFromLittleEndian<char16_t>(markBytes.constData(), kMarkBytes / 2, markUnits.data());
    const QString mark = ScrambledMarkKey(markUnits.data());
    // Whole units of the text inside the chunk.
    qint64 first = std::max<qint64>(fGetChunkFrom, kScrambledTextStart);
    if ((first - kScrambledTextStart) % 2 != 0)
        ++first;
    const qint64 units = (chunkEnd - first) / 2;
    if (units <= 0)
        return;
    char *at = b + (first - fGetChunkFrom);
    std::vector<char16_t> text(static_cast<size_t>(units));
    qFromLittleEndian<char16_t>(at, units, text.data());
    DesculhambadoInPlace(text.data(), units, (first - kScrambledTextStart) / 2, mark);
    qToLittleEndian<char16_t>(text.data(), units, at);
}
