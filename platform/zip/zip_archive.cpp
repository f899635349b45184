#include "platform/zip/zip_archive.h"

#include "platform/system/native_names.h"
#include "platform/zip/crc32.h"
#include "platform/zip/member_layout.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace lx::zip {

QString SanitisedEntryPath(QStringView entryName)
{
    QString name = entryName.toString();
    name.replace(u'\\', u'/');
    QStringList kept;
    const QList<QStringView> parts = QStringView(name).split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        // A drive such as "C:" at the start would make the path absolute on Windows.
        if (kept.isEmpty() && i == 0 && part.size() == 2 && part[1] == u':' && part[0].isLetter())
            continue;
        kept.append(part.toString());
    }
    return kept.join(u'/');
}

bool IsAZipFileName(QStringView fileName)
{
    return fileName.endsWith(u".zip", Qt::CaseInsensitive);
}

ZipArchive::~ZipArchive()
{
    discard();
}

bool ZipArchive::fail(const QString &what) const
{
    m_error = what;
    if (m_zip)
        m_error += QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_zip));
    return false;
}

namespace {

QString openErrorText(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

} // namespace

bool ZipArchive::open(const QString &fileName, Mode mode)
{
    discard();
    m_error.clear();
    int code = 0;
    // The archive's layout is checked on the very file libzip reads: a read-only archive is
    // opened here and handed to libzip by descriptor.
    const int fd = mode == Mode::Create
                       ? -1
                       : lx::files::OpenRegularFileForReading(
                             fileName, std::numeric_limits<qint64>::max(), nullptr);
    if (mode == Mode::Read) {
        if (fd < 0) {
            m_error = openErrorText(
                lx::files::FileExists(fileName) || lx::files::DirExists(fileName) ? ZIP_ER_OPEN
                                                                                  : ZIP_ER_NOENT);
            return false;
        }
        const int handed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        m_zip = handed < 0 ? nullptr : zip_fdopen(handed, ZIP_RDONLY, &code);
        if (!m_zip && handed >= 0)
            ::close(handed);
        if (handed < 0)
            code = ZIP_ER_OPEN;
    } else {
        const QByteArray native = lx::files::NativeFromName(fileName);
        m_zip = zip_open(native.constData(),
                         mode == Mode::Create ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE, &code);
    }
    if (!m_zip) {
        if (fd >= 0)
            ::close(fd);
        m_error = openErrorText(code);
        return false;
    }
    // Update rewrites the members it keeps: overlapping ones would be copied once per entry.
    const QString problem = mode == Mode::Create || entryCount() == 0 ? QString()
                            : fd < 0 ? QStringLiteral("cannot read the archive")
                                     : MemberLayoutProblem(fd, m_zip);
    if (fd >= 0)
        ::close(fd);
    if (!problem.isEmpty()) {
        discard();
        m_error = problem;
        return false;
    }
    return true;
}

bool ZipArchive::close()
{
    if (!m_zip)
        return true;
    if (m_progress) {
        // Progress in steps of a thousandth; the handler is called through this object, which
        // stays alive while zip_close runs.
        zip_register_progress_callback_with_state(
            m_zip, 0.001,
            [](::zip *, double done, void *self) {
                static_cast<ZipArchive *>(self)->m_progress(done);
            },
            nullptr, this);
    }
    if (zip_close(m_zip) != 0) {
        fail(QStringLiteral("cannot write the archive"));
        zip_discard(m_zip);
        m_zip = nullptr;
        return false;
    }
    m_zip = nullptr;
    return true;
}

void ZipArchive::discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

qint64 ZipArchive::entryCount() const
{
    return m_zip ? zip_get_num_entries(m_zip, 0) : 0;
}

QString ZipArchive::entryName(qint64 index) const
{
    if (!m_zip || index < 0 || index >= entryCount())
        return {};
    const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return name ? lx::files::NameFromNative(QByteArrayView(name, qsizetype(std::strlen(name))))
                : QString();
}

bool ZipArchive::isFolderEntry(qint64 index) const
{
    return entryName(index).endsWith(u'/');
}

qint64 ZipArchive::uncompressedSize(qint64 index) const
{
    if (!m_zip || index < 0 || index >= entryCount())
        return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(INT64_MAX))
        return -1;
    return static_cast<qint64>(st.size);
}

struct EntryReader::Inflater
{
    z_stream z{};
    bool initialised = false;
    bool ended = false;
    QByteArray in;
    std::uint32_t crc = 0;
    std::uint32_t recordCrc = 0;

    ~Inflater()
    {
        if (initialised)
            inflateEnd(&z);
    }
};

EntryReader::EntryReader() = default;

EntryReader::~EntryReader()
{
    close();
}

void EntryReader::close()
{
    if (m_file)
        zip_fclose(m_file);
    m_file = nullptr;
    m_inflater.reset();
}

bool EntryReader::fail(const QString &what)
{
    m_failed = true;
    if (m_archive) {
        m_archive->fail(what);
        m_error = m_archive->errorString();
    } else {
        m_error = what;
    }
    close();
    return false;
}

bool EntryReader::open(const ZipArchive &archive, qint64 index, qint64 maxSize)
{
    close();
    m_archive = &archive;
    m_error.clear();
    m_failed = false;
    m_atEnd = false;
    m_pos = 0;
    m_declared = -1;
    if (!archive.m_zip || index < 0 || index >= archive.entryCount())
        return fail(QStringLiteral("no such entry"));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return fail(QStringLiteral("cannot read the entry's record"));
    m_declared = (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(INT64_MAX)
                     ? static_cast<qint64>(st.size)
                     : -1;
    if (m_declared > maxSize)
        return fail(QStringLiteral("entry larger than %1 bytes").arg(maxSize));
    // The stored size bounds what the entry may inflate to; libzip never reads past it.
    qint64 ratioCap = maxSize;
    if ((st.valid & ZIP_STAT_COMP_SIZE) &&
        st.comp_size < zip_uint64_t(maxSize / kMaxCompressionRatio))
        ratioCap = std::max(kRatioFreeSize, qint64(st.comp_size) * kMaxCompressionRatio);
    if (m_declared > ratioCap)
        return fail(QStringLiteral("entry inflates to more than %1 times its stored size")
                        .arg(kMaxCompressionRatio));
    // The record's size can lie either way: reading stops as soon as more bytes arrive than the
    // record (or the cap) allows, and at the end the bytes must match its size and CRC (libzip
    // checks the CRC of what it inflates as the entry's last bytes are read).
    m_limit = m_declared >= 0 ? m_declared : std::min(maxSize, ratioCap);
    m_maxSize = maxSize;
    m_limitIsRatio = m_limit < maxSize;
    const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                          (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                          st.encryption_method == ZIP_EM_NONE && (st.valid & ZIP_STAT_CRC);
    m_file = zip_fopen_index(archive.m_zip, static_cast<zip_uint64_t>(index),
                             deflated ? ZIP_FL_COMPRESSED : 0);
    if (!m_file)
        return fail(QStringLiteral("cannot open the entry"));
    if (deflated) {
        auto inflater = std::make_unique<Inflater>();
        inflater->recordCrc = st.crc;
        if (inflateInit2(&inflater->z, -MAX_WBITS) != Z_OK)
            return fail(QStringLiteral("not enough memory for the entry"));
        inflater->initialised = true;
        inflater->in.resize(256 * 1024);
        m_inflater = std::move(inflater);
    }
    return true;
}

// Inflates up to n bytes of a deflated entry; fewer only at the end of its stream.
qint64 EntryReader::inflateInto(char *to, qint64 n)
{
    Inflater &f = *m_inflater;
    qint64 produced = 0;
    while (produced < n && !f.ended) {
        if (f.z.avail_in == 0) {
            const zip_int64_t got =
                zip_fread(m_file, f.in.data(), static_cast<zip_uint64_t>(f.in.size()));
            if (got < 0) {
                fail(QStringLiteral("damaged entry: ") +
                     QString::fromUtf8(zip_file_strerror(m_file)));
                return -1;
            }
            if (got == 0) {
                fail(QStringLiteral("damaged entry: its compressed bytes end early"));
                return -1;
            }
            f.z.next_in = reinterpret_cast<Bytef *>(f.in.data());
            f.z.avail_in = static_cast<uInt>(got);
        }
        const uInt room = static_cast<uInt>(std::min<qint64>(n - produced, 1 << 30));
        f.z.next_out = reinterpret_cast<Bytef *>(to + produced);
        f.z.avail_out = room;
        const int rc = inflate(&f.z, Z_NO_FLUSH);
        produced += room - f.z.avail_out;
        if (rc == Z_STREAM_END) {
            f.ended = true;
        } else if (rc != Z_OK) {
            fail(QStringLiteral("damaged entry: ") +
                 (f.z.msg ? QString::fromUtf8(f.z.msg) : QStringLiteral("bad compressed bytes")));
            return -1;
        }
    }
    f.crc = Crc32(f.crc, to, static_cast<std::size_t>(produced));
    return produced;
}

// Up to n bytes from the entry (fewer only at its end), -1 when damaged (error set).
qint64 EntryReader::fetch(char *to, qint64 n)
{
    if (m_inflater)
        return inflateInto(to, n);
    const zip_int64_t r = zip_fread(m_file, to, static_cast<zip_uint64_t>(n));
    if (r < 0) {
        fail(QStringLiteral("damaged entry: ") + QString::fromUtf8(zip_file_strerror(m_file)));
        return -1;
    }
    return r;
}

bool EntryReader::checkEnd()
{
    if (m_pos == m_limit) {
        // Nothing more may come; one byte more would be a damaged entry or a broken cap.
        char extra;
        const qint64 n = fetch(&extra, 1);
        if (n < 0)
            return false;
        if (n > 0)
            return fail(m_declared >= 0 ? QStringLiteral("entry longer than its record")
                        : m_limitIsRatio
                            ? QStringLiteral("entry inflates to more than %1 times its stored size")
                                  .arg(kMaxCompressionRatio)
                            : QStringLiteral("entry larger than %1 bytes").arg(m_maxSize));
    }
    if (m_declared >= 0 && m_pos != m_declared)
        return fail(QStringLiteral("entry shorter than its record"));
    if (m_inflater && m_inflater->crc != m_inflater->recordCrc)
        return fail(QStringLiteral("entry does not match its CRC"));
    m_atEnd = true;
    close();
    return true;
}

qint64 EntryReader::read(char *to, qint64 n)
{
    if (m_failed || (!m_file && !m_atEnd))
        return -1;
    if (m_atEnd)
        return 0;
    n = std::clamp<qint64>(n, 0, m_limit - m_pos);
    qint64 got = 0;
    while (got < n) {
        const qint64 r = fetch(to + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
        m_pos += r;
    }
    // The end is checked before its last bytes are given.
    if ((got < n || m_pos == m_limit) && !checkEnd())
        return -1;
    return got;
}

bool EntryReader::skip(qint64 n)
{
    char scrap[64 * 1024];
    while (n > 0 && !m_atEnd) {
        const qint64 got = read(scrap, std::min<qint64>(n, qint64(sizeof scrap)));
        if (got < 0)
            return false;
        n -= got;
    }
    return true;
}

bool ZipArchive::extract(qint64 index, QByteArray &out, qint64 maxSize) const
{
    // Emptied, keeping its room: a caller extracting entry after entry reuses one block.
    out.resize(0);
    EntryReader reader;
    if (!reader.open(*this, index, maxSize))
        return false;
    // Memory grows only as bytes arrive, whatever size the record claims.
    const qint64 declared = reader.declaredSize();
    constexpr qint64 kFirstBlock = 64 * 1024;
    bool ok = true;
    try {
        while (!reader.atEnd()) {
            const qint64 have = out.size();
            if (have == out.capacity()) {
                qint64 next = std::max(2 * have, have + kFirstBlock);
                if (declared >= have)
                    next = std::min(next, std::max(declared, have + 1));
                out.reserve(static_cast<qsizetype>(next));
            }
            const qint64 room = out.capacity() - have;
            out.resize(static_cast<qsizetype>(have + room));
            const qint64 n = reader.read(out.data() + have, room);
            out.resize(static_cast<qsizetype>(have + std::max<qint64>(n, 0)));
            if (n < 0) {
                ok = false;
                break;
            }
        }
    } catch (const std::bad_alloc &) {
        ok = fail(QStringLiteral("not enough memory for the entry"));
    }
    if (!ok)
        out = QByteArray();
    return ok;
}

bool ZipArchive::extractStart(qint64 index, QByteArray &out, qint64 maxBytes) const
{
    out = QByteArray();
    const qint64 declared = uncompressedSize(index);
    if (declared >= 0 && declared <= maxBytes)
        return extract(index, out, maxBytes);
    if (!m_zip || index < 0 || index >= entryCount())
        return fail(QStringLiteral("no such entry"));
    zip_file_t *f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!f)
        return fail(QStringLiteral("cannot open the entry"));
    bool ok = true;
    try {
        out.resize(static_cast<qsizetype>(std::max<qint64>(maxBytes, 0)));
        qint64 have = 0;
        while (have < out.size()) {
            const zip_int64_t n =
                zip_fread(f, out.data() + have, static_cast<zip_uint64_t>(out.size() - have));
            if (n < 0) {
                ok = fail(QStringLiteral("damaged entry: ") +
                          QString::fromUtf8(zip_file_strerror(f)));
                break;
            }
            if (n == 0)
                break;
            have += n;
        }
        out.resize(static_cast<qsizetype>(have));
    } catch (const std::bad_alloc &) {
        ok = fail(QStringLiteral("not enough memory for the entry"));
    }
    zip_fclose(f);
    if (!ok)
        out = QByteArray();
    return ok;
}

bool ZipArchive::levelSet(qint64 index)
{
    if (m_level == 0)
        return true;
    if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(m_level)) < 0)
        return fail(QStringLiteral("cannot set the compression level"));
    return true;
}

bool ZipArchive::addFile(const QString &entryName, const QString &fileName)
{
    if (!m_zip)
        return fail(QStringLiteral("archive not open"));
    const QString safe = SanitisedEntryPath(entryName);
    if (safe.isEmpty())
        return fail(QStringLiteral("empty entry name"));
    if (!lx::files::FileExists(fileName))
        return fail(QStringLiteral("no such file"));
    const QByteArray native = lx::files::NativeFromName(fileName);
    zip_source_t *src = zip_source_file(m_zip, native.constData(), 0, -1);
    if (!src)
        return fail(QStringLiteral("cannot read the file"));
    const QByteArray name = lx::files::NativeFromName(safe);
    const zip_int64_t index =
        zip_file_add(m_zip, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(src);
        return fail(QStringLiteral("cannot add the entry"));
    }
    return levelSet(index);
}

qint64 ZipArchive::addedBuffer(const QString &entryName, const QByteArray &data)
{
    // A failure is recorded as the other calls record it, and gives -1.
    const auto failed = [this](const QString &what) {
        fail(what);
        return qint64(-1);
    };
    if (!m_zip)
        return failed(QStringLiteral("archive not open"));
    const QString safe = SanitisedEntryPath(entryName);
    if (safe.isEmpty())
        return failed(QStringLiteral("empty entry name"));
    // libzip reads the buffer at close: it gets its own copy, which it frees. An empty entry
    // needs none (libzip would not free a buffer of no bytes).
    void *copy = nullptr;
    if (!data.isEmpty()) {
        copy = std::malloc(static_cast<size_t>(data.size()));
        if (!copy)
            return failed(QStringLiteral("out of memory"));
        std::memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
    }
    zip_source_t *src =
        zip_source_buffer(m_zip, copy, static_cast<zip_uint64_t>(data.size()), copy ? 1 : 0);
    if (!src) {
        std::free(copy);
        return failed(QStringLiteral("cannot add the entry"));
    }
    const QByteArray name = lx::files::NativeFromName(safe);
    const zip_int64_t index =
        zip_file_add(m_zip, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(src);
        return failed(QStringLiteral("cannot add the entry"));
    }
    return levelSet(index) ? index : -1;
}

bool ZipArchive::addBuffer(const QString &entryName, const QByteArray &data)
{
    return addedBuffer(entryName, data) >= 0;
}

bool ZipArchive::addBuffer(const QString &entryName, const QByteArray &data,
                           std::uint8_t dosAttributes, const QDateTime &time)
{
    const qint64 index = addedBuffer(entryName, data);
    if (index < 0)
        return false;
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_file_set_external_attributes(m_zip, i, 0, ZIP_OPSYS_DOS, dosAttributes) < 0 ||
        zip_file_set_mtime(m_zip, i, static_cast<time_t>(time.toSecsSinceEpoch()), 0) < 0)
        return fail(QStringLiteral("cannot set the entry's attributes"));
    return true;
}

std::uint32_t ZipArchive::entryDosAttributes(qint64 index) const
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (!m_zip || index < 0 || index >= entryCount() ||
        zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0, &system,
                                         &attributes) < 0 ||
        system != ZIP_OPSYS_DOS)
        return 0;
    return attributes;
}

QDateTime ZipArchive::entryTime(qint64 index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || index < 0 || index >= entryCount() ||
        zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) < 0 ||
        !(st.valid & ZIP_STAT_MTIME))
        return {};
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime));
}

bool ZipArchive::addNewFile(const QString &entryName, const QString &fileName)
{
    if (!m_zip)
        return fail(QStringLiteral("archive not open"));
    const QString safe = SanitisedEntryPath(entryName);
    if (safe.isEmpty())
        return fail(QStringLiteral("empty entry name"));
    if (!lx::files::FileExists(fileName))
        return fail(QStringLiteral("no such file"));
    const QByteArray name = lx::files::NativeFromName(safe);
    // Without ZIP_FL_OVERWRITE libzip refuses a name that is taken (ZIP_ER_EXISTS).
    if (zip_name_locate(m_zip, name.constData(), 0) >= 0) {
        m_error = QStringLiteral("an entry of that name exists");
        return false;
    }
    const QByteArray native = lx::files::NativeFromName(fileName);
    zip_source_t *src = zip_source_file(m_zip, native.constData(), 0, -1);
    if (!src)
        return fail(QStringLiteral("cannot read the file"));
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), src, ZIP_FL_ENC_RAW);
    if (index < 0) {
        zip_source_free(src);
        return fail(QStringLiteral("cannot add the entry"));
    }
    return levelSet(index);
}

bool ZipArchive::hasEntry(const QString &entryName) const
{
    if (!m_zip)
        return false;
    const QString safe = SanitisedEntryPath(entryName);
    return !safe.isEmpty() &&
           zip_name_locate(m_zip, lx::files::NativeFromName(safe).constData(), 0) >= 0;
}

void ZipArchive::setProgressHandler(std::function<void(double)> handler)
{
    m_progress = std::move(handler);
}

namespace {

// The archive ExtractEntryOf keeps open, and what the file was like when it was opened.
struct KeptArchive
{
    std::mutex lock;
    ZipArchive zip;
    QString name;
    struct stat seen
    {
    };
};

KeptArchive &keptArchive()
{
    static KeptArchive kept;
    return kept;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens archiveName as the kept archive unless it is open already and unchanged on disk.
// Call with kept.lock held.
bool openKept(KeptArchive &kept, const QString &archiveName, QString *error)
{
    struct stat now
    {
    };
    const QByteArray native = lx::files::NativeFromName(archiveName);
    const bool exists = ::stat(native.constData(), &now) == 0;
    if (!kept.zip.isOpen() || kept.name != archiveName || !exists || !sameFile(now, kept.seen)) {
        kept.zip.discard();
        kept.name.clear();
        if (!kept.zip.open(archiveName)) {
            if (error)
                *error = kept.zip.errorString();
            return false;
        }
        kept.name = archiveName;
        kept.seen = now;
    }
    return true;
}

// Runs extract on the kept archive, opened for archiveName; error gets the reason of a failure.
template <class Extract>
bool extractFromKept(const QString &archiveName, QByteArray &out, QString *error, Extract extract)
{
    KeptArchive &kept = keptArchive();
    const std::lock_guard<std::mutex> guard(kept.lock);
    out = QByteArray();
    if (!openKept(kept, archiveName, error))
        return false;
    const bool ok = extract(kept.zip);
    if (!ok && error)
        *error = kept.zip.errorString();
    return ok;
}

} // namespace

bool ExtractEntryOf(const QString &archiveName, qint64 index, QByteArray &out, qint64 maxSize,
                    QString *error)
{
    return extractFromKept(archiveName, out, error,
                           [&](const ZipArchive &zip) { return zip.extract(index, out, maxSize); });
}

bool ExtractEntryStartOf(const QString &archiveName, qint64 index, QByteArray &out, qint64 maxBytes,
                         QString *error)
{
    return extractFromKept(archiveName, out, error, [&](const ZipArchive &zip) {
        return zip.extractStart(index, out, maxBytes);
    });
}

void CloseKeptArchive()
{
    KeptArchive &kept = keptArchive();
    const std::lock_guard<std::mutex> guard(kept.lock);
    kept.zip.discard();
    kept.name.clear();
}

QString ZipArchive::comment() const
{
    if (!m_zip)
        return {};
    int len = 0;
    const char *c = zip_get_archive_comment(m_zip, &len, ZIP_FL_ENC_GUESS);
    return c ? lx::files::NameFromNative(QByteArrayView(c, len)) : QString();
}

bool ZipArchive::setComment(const QString &comment)
{
    if (!m_zip)
        return fail(QStringLiteral("archive not open"));
    const QByteArray utf8 = comment.toUtf8();
    if (utf8.size() > 65535)
        return fail(QStringLiteral("comment too long"));
    if (zip_set_archive_comment(m_zip, utf8.isEmpty() ? nullptr : utf8.constData(),
                                static_cast<zip_uint16_t>(utf8.size())) != 0)
        return fail(QStringLiteral("cannot set the comment"));
    return true;
}

} // namespace lx::zip
