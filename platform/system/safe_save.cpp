/*
 * Replaces a file in one step: the content goes to a temporary file beside the target, which takes
 * over the target's name by rename once everything has succeeded. AtomicFileWriter does this as
 * Open, any number of Write calls, then Commit; the first error stays in m_err and makes Commit
 * remove the temporary file and fail. The SaveFileAtomically forms differ in where the bytes come
 * from. SaveNewFileOrReplace writes a new name directly and goes the atomic way for one that
 * exists.
 */
#include "platform/system/safe_save.h"

#include "platform/system/native_names.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lx {
namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// The process umask, read without changing it.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    // The usual umask, taken when /proc can't be read or has no such line.
    return 022;
}

} // namespace

bool StreamingWriter::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype size = bytes.size();
    // write may take only part of the bytes, so the loop goes on from where it stopped. On false
    // errno still holds the reason, which the callers read at once.
    while (size > 0) {
        const ssize_t w =
            ::write(m_fd, data, static_cast<std::size_t>(std::min<qsizetype>(size, 1 << 30)));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= w;
    }
    m_written += bytes.size();
    // Starts writing the new bytes to disk without waiting for them, so that a later sync has less
    // left to do. m_started marks how far this has been asked for.
    if (m_startWriteback && m_written - m_started >= kWritebackStep) {
        ::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
    return true;
}

QString ResolvedWriteTarget(const QString &fileName)
{
    // Names keep their bytes (see platform/system/native_names.h): the path is made absolute
    // and cleaned as a string, and links are read through their native names.
    QString path = fileName;
    if (!path.startsWith(u'/')) {
        std::error_code ec;
        path = files::NameFromPath(std::filesystem::current_path(ec)) + u'/' + path;
    }
    path = QDir::cleanPath(path);
    // Follow a chain of links by hand so that a dangling final target is still found.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = files::NativeFromName(path);
        struct stat st
        {
        };
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(native.constData(), target.data(), std::size_t(target.size()));
        // A result that fills the buffer may have been cut short, so it is not followed.
        if (n <= 0 || n >= target.size())
            return path;
        QString next = files::NameFromNative(QByteArrayView(target.constData(), n));
        // A relative link counts from the folder that holds it: "/a/b" pointing to "c" leads to
        // "/a/c".
        if (!next.startsWith(u'/'))
            next = path.left(path.lastIndexOf(u'/') + 1) + next;
        path = QDir::cleanPath(next);
    }
    return path;
}

bool SaveFileAtomically(const QString &fileName, const QList<QByteArrayView> &parts, QString *error)
{
    return SaveFileAtomically(
        fileName,
        [&](const ChunkSink &sink) {
            for (const QByteArrayView &part : parts)
                if (!sink(part))
                    return false;
            return true;
        },
        error);
}

AtomicFileWriter::~AtomicFileWriter()
{
    Cancel();
}

bool AtomicFileWriter::Open(const QString &fileName, QString *error)
{
    // A writer may be opened again; a temporary file still open from before is dropped.
    Cancel();
    m_err = 0;
    m_target = ResolvedWriteTarget(fileName);
    m_targetBytes = files::NativeFromName(m_target);
    struct stat old
    {
    };
    m_exists = ::stat(m_targetBytes.constData(), &old) == 0;
    if (m_exists && S_ISDIR(old.st_mode)) {
        setError(error, QStringLiteral("%1 is a folder").arg(files::DisplayName(m_target)));
        return false;
    }
    m_oldMode = old.st_mode & 07777;
    m_oldUid = old.st_uid;
    m_oldGid = old.st_gid;
    // The target is absolute: its folder is everything before the last "/".
    const qsizetype slash = m_targetBytes.lastIndexOf('/');
    // The same folder means the same file system, which rename needs. For "/d/a.txt" the pattern
    // is "/d/.a.txt.lxtmp-XXXXXX", and mkstemp writes the real name into m_tmpName, where Commit
    // and Cancel find it.
    m_tmpName = m_targetBytes.left(slash) + "/." + m_targetBytes.mid(slash + 1) + ".lxtmp-XXXXXX";
    m_fd = ::mkstemp(m_tmpName.data());
    if (m_fd < 0) {
        const int err = errno;
        // At least one character is kept, so that the folder of "/a" is shown as "/".
        const QString folder = m_target.left(std::max<qsizetype>(m_target.lastIndexOf(u'/'), 1));
        setError(error, QStringLiteral("cannot create a file in %1: %2")
                            .arg(files::DisplayName(folder), errnoText(err)));
        return false;
    }
    // A file that replaces one is synced before it takes the name.
    m_stream = StreamingWriter(m_fd, m_exists);
    return true;
}

bool AtomicFileWriter::Write(QByteArrayView bytes)
{
    // After an error nothing more is written, so no part can follow a gap.
    if (m_fd < 0 || m_err != 0)
        return false;
    if (m_stream.write(bytes))
        return true;
    m_err = errno;
    return false;
}

void AtomicFileWriter::Fail(int err)
{
    // The first error wins, so a producer that gives up because Write failed does not hide the
    // real cause. Zero becomes EIO, as m_err must be non-zero to stop Commit.
    if (m_err == 0)
        m_err = err != 0 ? err : EIO;
}

void AtomicFileWriter::Cancel()
{
    // Does nothing after Commit, which sets m_fd to -1; the destructor can therefore call it at
    // any time.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_tmpName.constData());
    m_fd = -1;
}

bool AtomicFileWriter::Commit(QString *error)
{
    if (m_fd < 0) {
        setError(error,
                 QStringLiteral("cannot write %1: not open").arg(files::DisplayName(m_target)));
        return false;
    }
    int err = m_err;
    bool ok = err == 0;
    if (ok) {
        // The umask is read once: nothing in the suite changes it, and reading /proc for
        // every file cost eight system calls per save.
        static const mode_t umask = currentUmask();
        // mkstemp creates the file with mode 0600, so the wanted mode must be set: the old file's,
        // or for a new one 0666 less the umask, with 022 giving 0644.
        const mode_t mode = m_exists ? mode_t(m_oldMode) : (0666 & ~umask);
        if (::fchmod(m_fd, mode) != 0) {
            ok = false;
            err = errno;
        }
        if (ok && m_exists && (m_oldUid != ::geteuid() || m_oldGid != ::getegid()))
            (void)!::fchown(m_fd, m_oldUid, m_oldGid); // best effort: only root may give away
        // Replacing a file: its old content must survive a crash until the new one is on disk.
        if (ok && m_exists && ::fdatasync(m_fd) != 0) {
            ok = false;
            err = errno;
        }
    }
    // Closed on failure too, and before the rename, because close can still report a write error.
    // An earlier error is kept.
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    m_fd = -1;
    if (ok && ::rename(m_tmpName.constData(), m_targetBytes.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(m_tmpName.constData());
        setError(error, QStringLiteral("cannot write %1: %2")
                            .arg(files::DisplayName(m_target), errnoText(err)));
        return false;
    }
    return true;
}

bool SaveFileAtomically(const QString &fileName,
                        const std::function<bool(const ChunkSink &)> &produce, QString *error)
{
    AtomicFileWriter file;
    if (!file.Open(fileName, error))
        return false;
    // ECANCELED stands for a producer that stopped by itself; after a failed Write the earlier
    // error stays.
    if (!produce([&file](QByteArrayView part) { return file.Write(part); }))
        file.Fail(ECANCELED);
    return file.Commit(error);
}

bool SaveFileAtomically(const QString &fileName, const std::function<bool(QIODevice &)> &write,
                        QString *error)
{
    AtomicFileWriter file;
    if (!file.Open(fileName, error))
        return false;
    QFile device;
    // DontCloseHandle leaves the descriptor open for Commit, and flush hands over what QFile still
    // buffers before that.
    const bool written =
        device.open(file.Handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
        write(device) && device.flush();
    // Read before close(), which can reset the device's error.
    const bool deviceFailed = device.error() != QFileDevice::NoError;
    device.close();
    if (!written || deviceFailed)
        file.Fail(deviceFailed ? EIO : ECANCELED);
    return file.Commit(error);
}

bool SaveNewFileOrReplace(const QString &fileName, const QList<QByteArrayView> &parts,
                          QString *error)
{
    const QByteArray name = files::NativeFromName(fileName);
    // O_EXCL never follows a link and never opens an existing file: those go the atomic way.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Any other error is reported as it is, without trying the temporary file.
        if (errno == EEXIST)
            return SaveFileAtomically(fileName, parts, error);
        setError(error, QStringLiteral("cannot write %1: %2")
                            .arg(files::DisplayName(fileName), errnoText(errno)));
        return false;
    }
    int err = 0;
    bool ok = true;
    StreamingWriter out(fd, false);
    for (const QByteArrayView &part : parts) {
        if (!(ok = out.write(part))) {
            err = errno;
            break;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // This call created the file, so removing it after a failure can't cost any older content.
    if (!ok) {
        ::unlink(name.constData());
        setError(error, QStringLiteral("cannot write %1: %2")
                            .arg(files::DisplayName(fileName), errnoText(err)));
    }
    return ok;
}

} // namespace lx
