/*
 * Loads a text, from a plain file, a device or an archive member, into one memory block, either
 * chunk by chunk or as a single window, and restores scrambled texts on the way.
 * BytesLoadedFromAFile decides from the name whether the text is scrambled and picks the route;
 * each route fills the block, closes it with finishBlock and then calls unscramble if needed.
 * Plain files are reached by seeking, whereas an archive member is read forward, so its reader and
 * the raw end of the last chunk are kept between calls. A failure leaves an empty but properly
 * closed block, with the reason in m_error.
 */
#include "model/file_buf_handler.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "runtime/scrambling.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens a regular file by its suite name for reading; false for anything else.
bool openRegular(const QString &name, QFile &file, QString &error)
{
    const QByteArray native = lx::files::NativeFromName(name);
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the file-type
    // test below then rejects the pipe. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error =
            QStringLiteral("cannot open %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st
    {
    };
    // The test is made on the open descriptor, not on the name, so it concerns the very object
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("%1 is not a file").arg(name);
        return false;
    }
    // With AutoCloseHandle the QFile owns the descriptor once this succeeds and closes it with
    // itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = QStringLiteral("cannot open %1").arg(name);
        return false;
    }
    return true;
}

QString hex(qint64 v, int digits)
{
    // The digits argument is a minimum width: 255 with 6 digits gives 0000FF, and a longer number
    // is not cut.
    return QStringLiteral("%1").arg(quint64(v), digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool IsScrambledTextName(const QString &fileName, bool forceScrambled)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // This covers a name without a dot, where both positions may be -1, and a dot that belongs to
    // a folder name.
    if (dot <= slash)
        return false;
    const QStringView ext = QStringView(fileName).mid(dot);
    // The size includes the dot, so forcing has no effect on short extensions: "a.txt" gives false
    // even when forced, while "a.text" gives true.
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
    // The block is still given its closing bytes, so a caller that looks at it after a failure
    // finds a space and zeros instead of the previous chunk.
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
        // Entries are numbered from 1 by the callers and from 0 by the archive.
        const qint64 size = z.uncompressedSize(zipEntry - 1);
        if (size < 0) {
            m_error = QStringLiteral("no entry %1 in %2").arg(zipEntry).arg(archive);
            return false;
        }
        fcomplete_file_size = size;
        // The division rounds down, so a last partial chunk is not counted and a text shorter than
        // one chunk gives 0.
        fchunks_altogether = std::int32_t(fcomplete_file_size / kChunkBytes);
        return true;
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

// Room for bytes bytes and the closing ones: the block is allocated to fit (growing by
// resize alone would round it up to twice a chunk).
void TMyMemoryStream::sizeBlock(qint64 bytes)
{
    if (m_block.capacity() < bytes + kBlockExtra)
        m_block.reserve(qsizetype(bytes + kBlockExtra));
    m_block.resize(qsizetype(bytes + kBlockExtra));
}

// Sets the block to its final length: the loaded bytes, one space, then zeros. The size is then
// always loaded + kBlockExtra, and unscramble works out the loaded length from that.
void TMyMemoryStream::finishBlock(qint64 loaded)
{
    m_block.resize(qsizetype(loaded + kBlockExtra));
    char *b = m_block.data();
    b[loaded] = ' ';
    std::fill(b + loaded + 1, b + loaded + kBlockExtra, '\0');
}

bool TMyMemoryStream::openMember(std::int32_t zipEntry)
{
    // The old reader and its tail are dropped first, so after a failure below no later call can go
    // on from them.
    m_member.reset();
    m_tail.clear();
    m_tailFrom = 0;
    // The archive stays open from one chunk to the next; it is opened again only after a failed
    // opening or on first use.
    if (!m_archive || !m_archive->isOpen()) {
        const QString archive = ZipArchiveNameOf(FullFilename);
        m_archive = std::make_unique<lx::zip::ZipArchive>();
        if (archive.isEmpty() || !m_archive->open(archive)) {
            m_error = QStringLiteral("cannot extract %1: %2")
                          .arg(FullFilename, archive.isEmpty() ? QStringLiteral("no archive")
                                                               : m_archive->errorString());
            m_archive.reset();
            return false;
        }
    }
    auto member = std::make_unique<lx::zip::EntryReader>();
    if (!member->open(*m_archive, zipEntry - 1, MaxEntrySize)) {
        m_error = QStringLiteral("cannot extract %1: %2").arg(FullFilename, member->errorString());
        return false;
    }
    m_member = std::move(member);
    m_memberEntry = zipEntry;
    return true;
}

// The mark of a scrambled member (its bytes 2 to 103), read once through a reader of its own;
// empty when the member is shorter.
QByteArray TMyMemoryStream::memberMark(std::int32_t zipEntry)
{
    // A separate reader leaves the position of m_member alone, which the chunk reading depends on.
    lx::zip::EntryReader reader;
    QByteArray head(kScrambledTextStart, '\0');
    if (!m_archive || !reader.open(*m_archive, zipEntry - 1, MaxEntrySize) ||
        reader.read(head.data(), kScrambledTextStart) != kScrambledTextStart)
        return {};
    return head.mid(2, kMarkBytes);
}

TBytesLoadedRec TMyMemoryStream::loadedZipEntry(std::int32_t zipEntry, qint64 start)
{
    qint64 from = std::max<qint64>(start, 0);
    qint64 want = kChunkBytes;
    if (!the_lot) {
        fMemStartReadingFromByte = std::max<qint64>(fMemStartReadingFromByte, 0);
        // The window start is rounded down to a multiple of 256: 1000 becomes 768. The changed
        // value is kept in the field.
        fMemStartReadingFromByte -= fMemStartReadingFromByte % 256;
        from = fMemStartReadingFromByte;
        want = std::max<qint64>(qint64(fSpareBufferSize) - 2, 0);
    }
    // Reading goes on from where the member's reader stands when the chunk starts at or after
    // the kept end of the last one; else the member is read again from its start.
    bool goOn = the_lot && m_member && m_memberEntry == zipEntry &&
                (m_member->isOpen() || m_member->atEnd());
    const qint64 at = goOn ? m_member->position() : 0;
    // A start behind the reader can be served only if the tail reaches back that far and ends
    // exactly at the reader. With the reader at 1000 and a tail from 900, a start of 950 goes on,
    // while 800 opens the member again.
    if (goOn && from < at && (from < m_tailFrom || m_tailFrom + m_tail.size() != at))
        goOn = false;
    if (!goOn && !openMember(zipEntry))
        return failed(m_error);
    const auto memberFailed = [this] {
        return failed(
            QStringLiteral("cannot extract %1: %2").arg(FullFilename, m_member->errorString()));
    };
    // This comes after openMember because memberMark needs the open archive. The mark lies at the
    // member's start, which a later chunk no longer contains.
    if (encrypted_stream && m_mark.isNull())
        m_mark = memberMark(zipEntry);
    qint64 have = 0;
    sizeBlock(want);
    // The bytes already passed come from the tail, and the read below adds the rest: in the case
    // of start 950 and reader 1000, 50 bytes are copied. After a fresh opening the position is 0,
    // so the other branch skips forward to the start.
    if (from < m_member->position()) {
        have = m_member->position() - from;
        std::memcpy(m_block.data(), m_tail.constData() + (from - m_tailFrom), size_t(have));
    } else if (!m_member->skip(from - m_member->position())) {
        return memberFailed();
    }
    qint64 got = 0;
    // Bytes are added only when the reader stands exactly behind the copied ones; otherwise they
    // would land at the wrong place in the block.
    if (m_member->position() == from + have) {
        got = m_member->read(m_block.data() + have, want - have);
        if (got < 0)
            return memberFailed();
    }
    const qint64 loaded = have + got;
    fGetChunkFrom = from;
    if (m_member->declaredSize() >= 0)
        fcomplete_file_size = m_member->declaredSize();
    // The raw end of the chunk, where the next one may start.
    const qint64 keep = std::min(loaded, kCarryBytes);
    // The tail has to be saved before unscramble changes the block, since the next chunk restores
    // these bytes itself from their raw form.
    m_tail.resize(qsizetype(keep));
    std::memcpy(m_tail.data(), m_block.constData() + (loaded - keep), size_t(keep));
    m_tailFrom = from + loaded - keep;
    if (the_lot) {
        Last_chunk_ended_at = from + loaded;
    } else if (!m_member->skip(std::numeric_limits<qint64>::max())) {
        return memberFailed(); // a window of a damaged member fails as the whole text would
    }
    finishBlock(loaded);
    if (loaded > 0 && encrypted_stream)
        unscramble(m_mark);
    GotThisRun = TBytesLoadedRec{std::int32_t(loaded), std::int32_t(m_block.size())};
    return GotThisRun;
}

TBytesLoadedRec TMyMemoryStream::BytesLoadedFromAFile(bool forceScrambled, std::int32_t zipEntry,
                                                      qint64 start)
{
    MyYieldProcess();
    m_error.clear();
    // Both routes read encrypted_stream, so it is set before they part. A direct call of
    // BytesLoadedFromAStream uses the value left by the last call here.
    encrypted_stream = IsScrambledTextName(FullFilename, forceScrambled);
    encryption_mark_size = encrypted_stream ? std::uint32_t(kMarkBytes) : 0;
    if (Zipped)
        return loadedZipEntry(zipEntry, start);
    QFile f;
    QString why;
    if (!openRegular(FullFilename, f, why))
        return failed(why);
    return BytesLoadedFromAStream(f, start);
}

TBytesLoadedRec TMyMemoryStream::BytesLoadedFromAStream(QIODevice &source, qint64 start)
{
    const qint64 size = source.size();
    qint64 loaded = 0;
    if (the_lot) {
        fGetChunkFrom = std::max<qint64>(start, 0);
        // A start past the end gives 0 bytes: size 100 and start 150 make -50, which is raised to
        // 0. The end position stored next is provisional and is set again after the read.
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
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires. A spare size of 1026 asks for 1024 bytes, fewer near the end of the file.
        loaded = std::clamp<qint64>(qint64(fSpareBufferSize) - 2, 0,
                                    std::max<qint64>(size - fGetChunkFrom, 0));
    }
    sizeBlock(loaded);
    if (loaded > 0) {
        if (!source.seek(fGetChunkFrom))
            return failed(QStringLiteral("cannot seek in %1").arg(FullFilename));
        qint64 got = 0;
        // One read may return fewer bytes than asked for, so reading goes on until the chunk is
        // full or nothing more comes.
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
    // The block is cut to what was really read before unscramble runs, because that takes its
    // length from the block.
    finishBlock(loaded);
    if (loaded > 0 && encrypted_stream) {
        QByteArray mark;
        // A chunk that ends within the first 104 bytes holds no text to restore, so the mark is
        // not fetched. Fetching it moves the device's position, which does no harm because each
        // load seeks first.
        if (fGetChunkFrom + loaded > kScrambledTextStart) {
            mark.resize(kMarkBytes);
            if (!source.seek(2) || source.read(mark.data(), kMarkBytes) != kMarkBytes)
                mark.clear();
        }
        unscramble(mark);
    }
    GotThisRun = TBytesLoadedRec{std::int32_t(loaded), std::int32_t(m_block.size())};
    return GotThisRun;
}

// The chunk holds file bytes [fGetChunkFrom, fGetChunkFrom + loaded). Text units from byte 104
// are restored by their place in the scrambled text; the mark (bytes 2 to 103) is blanked with
// spaces so that it never reaches the text.
void TMyMemoryStream::unscramble(const QByteArray &markBytes)
{
    const qint64 loaded = m_block.size() - kBlockExtra;
    const qint64 chunkEnd = fGetChunkFrom + loaded;
    char *b = m_block.data();
    // The position p counts from the file's start, so even and odd bytes together form
    // little-endian UTF-16 spaces even when the chunk begins in the middle of a unit. Bytes 0 and
    // 1 are left as they are.
    for (qint64 p = std::max<qint64>(fGetChunkFrom, 2);
         p < std::min<qint64>(chunkEnd, kScrambledTextStart); ++p)
        b[p - fGetChunkFrom] = (p % 2 == 0) ? ' ' : '\0';
    if (chunkEnd <= kScrambledTextStart)
        return;
    // The mark as the text holds it: 51 units, cut at the first 0xFFFF.
    if (markBytes.size() != kMarkBytes)
        return;
    std::array<char16_t, kScrambledMarkUnits> markUnits{};
    qFromLittleEndian<char16_t>(markBytes.constData(), kMarkBytes / 2, markUnits.data());
    const QString mark = ScrambledMarkKey(markUnits.data());
    // Whole units of the text inside the chunk.
    qint64 first = std::max<qint64>(fGetChunkFrom, kScrambledTextStart);
    // Units begin at even distances from byte 104. A chunk that starts at 105 has its first whole
    // unit at 106; if it ends at 201, that makes 47 units, and the odd bytes 105 and 200 are left
    // alone.
    if ((first - kScrambledTextStart) % 2 != 0)
        ++first;
    const qint64 units = (chunkEnd - first) / 2;
    if (units <= 0)
        return;
    char *at = b + (first - fGetChunkFrom);
    // The units are converted in a separate array because their place in the byte block need not
    // be aligned for char16_t and the host may use another byte order.
    std::vector<char16_t> text(static_cast<size_t>(units));
    qFromLittleEndian<char16_t>(at, units, text.data());
    // The third argument is the unit's index in the whole text, not in the chunk: a first unit at
    // byte 106 has index 1. This lets any chunk be restored without the ones before it.
    DesculhambadoInPlace(text.data(), units, (first - kScrambledTextStart) / 2, mark);
    qToLittleEndian<char16_t>(text.data(), units, at);
}
