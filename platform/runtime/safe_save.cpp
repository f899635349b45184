#include "platform/runtime/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    return 022;
}

bool writeAll(int fd, const char *data, qsizetype size, int *err)
{
    while (size > 0) {
        const ssize_t w =
            ::write(fd, data, static_cast<std::size_t>(std::min<qsizetype>(size, 1 << 30)));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += w;
        size -= w;
    }
    return true;
}
} // namespace

QString ResolvedWriteTarget(const QString &fileName)
{
    QString path = QFileInfo(fileName).absoluteFilePath();
    // Follow a chain of links by hand so that a dangling final target is still found.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(path);
        if (!fi.isSymLink())
            return path;
        QString target = QFile::symLinkTarget(path);
        if (target.isEmpty())
            return path;
        path = QFileInfo(target).absoluteFilePath();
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

bool SaveFileAtomically(const QString &fileName,
                        const std::function<bool(const ChunkSink &)> &produce, QString *error)
{
    return SaveFileAtomicallyThrough(
        fileName,
        [&](int fd) {
            int err = 0;
            bool writeFailed = false;
            const bool ok = produce([&](QByteArrayView part) {
                if (!writeFailed && !writeAll(fd, part.data(), part.size(), &err))
                    writeFailed = true;
                return !writeFailed;
            });
            return writeFailed ? err : ok ? 0 : ECANCELED;
        },
        error);
}

bool SaveFileAtomicallyThrough(const QString &fileName, const std::function<int(int fd)> &fill,
                               QString *error)
{
    const QString target = ResolvedWriteTarget(fileName);
    const QByteArray targetBytes = QFile::encodeName(target);
    struct stat old
    {
    };
    const bool exists = ::stat(targetBytes.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        setError(error, QStringLiteral("%1 is a folder").arg(target));
        return false;
    }
    const QFileInfo fi(target);
    const QByteArray tmpl = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") +
                                              fi.fileName() + QStringLiteral(".lxtmp-XXXXXX"));
    QByteArray tmpName = tmpl;
    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0) {
        setError(error, QStringLiteral("cannot create a file in %1: %2")
                            .arg(fi.absolutePath(), errnoText(errno)));
        return false;
    }
    int err = fill(fd);
    bool ok = err == 0;
    if (ok) {
        // The umask is read once: nothing in the suite changes it, and reading /proc for
        // every file cost eight system calls per save.
        static const mode_t umask = currentUmask();
        const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~umask);
        if (::fchmod(fd, mode) != 0) {
            ok = false;
            err = errno;
        }
        if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)!::fchown(fd, old.st_uid, old.st_gid); // best effort: only root may give away
        // Replacing a file: its old content must survive a crash until the new one is on disk.
        if (ok && exists && ::fdatasync(fd) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmpName.constData(), targetBytes.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmpName.constData());
        setError(error, QStringLiteral("cannot write %1: %2").arg(target, errnoText(err)));
        return false;
    }
    return true;
}

bool SaveNewFileOrReplace(const QString &fileName, const QList<QByteArrayView> &parts,
                          QString *error)
{
    const QByteArray name = QFile::encodeName(fileName);
    // O_EXCL never follows a link and never opens an existing file: those go the atomic way.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return SaveFileAtomically(fileName, parts, error);
        setError(error, QStringLiteral("cannot write %1: %2").arg(fileName, errnoText(errno)));
        return false;
    }
    int err = 0;
    bool ok = true;
    for (const QByteArrayView &part : parts)
        if (!(ok = writeAll(fd, part.data(), part.size(), &err)))
            break;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.constData());
        setError(error, QStringLiteral("cannot write %1: %2").arg(fileName, errnoText(err)));
    }
    return ok;
}

} // namespace lx
