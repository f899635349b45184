#pragma once

// Zip archives through libzip: reading entries into memory and writing archives.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>

struct zip;
struct zip_file;

namespace lx::zip {

// Entries larger than this are never extracted to memory.
inline constexpr qint64 kDefaultMaxEntrySize = qint64(256) * 1024 * 1024;
// An entry may inflate to at most this many times its stored (compressed) size; entries up to
// kRatioFreeSize bytes are not held to it, since small members of repeated bytes are common.
// Real documents stay far below the ratio; a zip bomb (a deflate stream reaches about 1,000:1)
// is refused after kRatioFreeSize bytes instead of filling memory up to the size cap.
inline constexpr qint64 kMaxCompressionRatio = 200;
inline constexpr qint64 kRatioFreeSize = qint64(16) * 1024 * 1024;

// A relative path made from an entry name, safe to join to a folder: "\" becomes "/", empty,
// "." and ".." segments are dropped, a leading "/" or drive ("C:") is removed. Empty when
// nothing remains.
QString SanitisedEntryPath(QStringView entryName);

// True when the name ends in ".zip" (any case).
bool IsAZipFileName(QStringView fileName);

// One open archive. Names given and returned are suite names (see platform/system/native_names.h
// for the archive's own file name); entry names are UTF-8 in the archive (older archives in
// code page 437 are converted). Not copyable.
class ZipArchive
{
public:
    enum class Mode { Read, Create, Update };

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Read opens an existing archive; Create starts a new one (replacing any file at close);
    // Update opens an existing archive for adding, or starts one. False with errorString() set,
    // also when an existing archive's members overlap in the file: the size and ratio caps hold
    // per member, so many entries over one member's bytes would inflate them once per entry.
    [[nodiscard]] bool open(const QString &fileName, Mode mode = Mode::Read);
    // Writes the changes of Create and Update; false when that failed (the archive is closed
    // either way). A closed or read-only archive just closes.
    [[nodiscard]] bool close();
    // Closes without writing anything.
    void discard();

    bool isOpen() const { return m_zip != nullptr; }
    QString errorString() const { return m_error; }

    qint64 entryCount() const;
    // The entry's name as stored ("sub/file.txt"; folders end with "/"). Empty when out of range.
    QString entryName(qint64 index) const;
    bool isFolderEntry(qint64 index) const;
    // Uncompressed size as the archive records it; -1 when unknown or out of range.
    qint64 uncompressedSize(qint64 index) const;

    // Extracts one entry into memory; memory grows as the bytes arrive, whatever size the
    // record claims (out's own room is used first). False (out emptied, errorString() set) when the
    // entry is damaged (its bytes do not match the record's size and CRC), larger than maxSize or
    // inflating beyond kMaxCompressionRatio (by its record or while reading), out of range, or when
    // memory runs out.
    [[nodiscard]] bool extract(qint64 index, QByteArray &out,
                               qint64 maxSize = kDefaultMaxEntrySize) const;

    // Reads the first maxBytes bytes of an entry (the whole entry, checked as extract does, when
    // it is no longer). Only what is asked for is inflated and held, whatever the record
    // claims. False (out emptied) when the entry is out of range or its bytes are damaged.
    [[nodiscard]] bool extractStart(qint64 index, QByteArray &out, qint64 maxBytes) const;

    // Add or replace an entry; the entry name is sanitised first (false when nothing remains).
    [[nodiscard]] bool addFile(const QString &entryName, const QString &fileName);
    [[nodiscard]] bool addBuffer(const QString &entryName, const QByteArray &data);
    // The same with the entry's DOS file attributes (32: archive) and modification time.
    [[nodiscard]] bool addBuffer(const QString &entryName, const QByteArray &data,
                                 std::uint8_t dosAttributes, const QDateTime &time);
    // The DOS attributes and the modification time an entry records (0 and an invalid time
    // when out of range).
    std::uint32_t entryDosAttributes(qint64 index) const;
    QDateTime entryTime(qint64 index) const;
    // Adds the file as a new entry; false when an entry of that name exists already (that entry
    // stays) or the name is empty once sanitised. The name's bytes are stored as they are
    // (NativeFromName), so a name that is not UTF-8 keeps its bytes. The file is read at close.
    [[nodiscard]] bool addNewFile(const QString &entryName, const QString &fileName);
    // Whether an entry has exactly this name (as addNewFile would store it).
    bool hasEntry(const QString &entryName) const;
    // Deflate level (1 fastest to 9 smallest; 0 is libzip's default) of the entries added from
    // now on. Archives of many result files choose speed: their deflating ruled the batch run.
    void setCompressionLevel(int level) { m_level = level < 0 || level > 9 ? 0 : level; }
    // Called while close() writes the archive, with the share done from 0 to 1; the archive
    // may be neither used nor destroyed from inside the call.
    void setProgressHandler(std::function<void(double)> handler);

    QString comment() const;
    // The comment is stored as UTF-8 and may be at most 65,535 bytes long.
    [[nodiscard]] bool setComment(const QString &comment);

private:
    friend class EntryReader;
    bool fail(const QString &what) const;
    bool levelSet(qint64 index);
    // addBuffer's work: the new entry's index, or -1 (errorString() set).
    qint64 addedBuffer(const QString &entryName, const QByteArray &data);

    ::zip *m_zip = nullptr;
    mutable QString m_error;
    std::function<void(double)> m_progress;
    int m_level = 0;
};

// Reads one entry of an open archive from its start, a piece at a time, with extract's checks:
// the size cap, the compression-ratio cap, and at the entry's end its size and CRC against the
// record. Only the caller's buffer holds bytes,
// so memory does not grow with the entry. The archive must stay open while the reader is. Not
// copyable.
class EntryReader
{
public:
    EntryReader();
    ~EntryReader();
    EntryReader(const EntryReader &) = delete;
    EntryReader &operator=(const EntryReader &) = delete;

    // Opens entry index; false (errorString() set) when it is out of range, or its record
    // claims more than maxSize bytes or a denser compression than the ratio cap.
    [[nodiscard]] bool open(const ZipArchive &archive, qint64 index,
                            qint64 maxSize = kDefaultMaxEntrySize);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // Reads up to n bytes into to. Gives fewer only at the entry's end, which is checked before
    // the last bytes are given (so that a damaged entry never looks whole); -1 (errorString()
    // set) when the entry is damaged or breaks a cap; 0 at the end.
    qint64 read(char *to, qint64 n);
    // Reads and drops n bytes (fewer at the end); false when the entry is damaged.
    [[nodiscard]] bool skip(qint64 n);
    // Bytes given so far; the size the record claims (-1 when it has none).
    qint64 position() const { return m_pos; }
    qint64 declaredSize() const { return m_declared; }
    bool atEnd() const { return m_atEnd; }
    QString errorString() const { return m_error; }

private:
    struct Inflater;
    bool fail(const QString &what);
    bool checkEnd();
    qint64 fetch(char *to, qint64 n);
    qint64 inflateInto(char *to, qint64 n);

    const ZipArchive *m_archive = nullptr;
    // A deflated entry is inflated here from its stored bytes (faster than through libzip,
    // with its CRC checked here); other entries come inflated from libzip.
    std::unique_ptr<Inflater> m_inflater;
    ::zip_file *m_file = nullptr;
    qint64 m_declared = -1;
    qint64 m_limit = 0;
    qint64 m_maxSize = 0;
    bool m_limitIsRatio = false;
    qint64 m_pos = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    QString m_error;
};

// Extracts entry index of the archive archiveName as ZipArchive::extract does, keeping the
// archive open for the next call, so that members of one archive read one after another open
// it once. It is opened again when another archive is named or the file changed on disk
// (another file, size, modification or change time). error (optional) gets the reason of a
// failure. Calls from several threads take turns.
[[nodiscard]] bool ExtractEntryOf(const QString &archiveName, qint64 index, QByteArray &out,
                                  qint64 maxSize = kDefaultMaxEntrySize, QString *error = nullptr);
// ZipArchive::extractStart of an entry, through the archive ExtractEntryOf keeps open.
[[nodiscard]] bool ExtractEntryStartOf(const QString &archiveName, qint64 index, QByteArray &out,
                                       qint64 maxBytes, QString *error = nullptr);
// Closes the archive that ExtractEntryOf keeps open (the folder walker does so after each pass).
void CloseKeptArchive();

} // namespace lx::zip
