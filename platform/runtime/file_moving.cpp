#include "platform/runtime/file_moving.h"

#include "platform/files/native_names.h"
#include "platform/runtime/text_conversions.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lx {

namespace {

void setError(QString *error, const QString &name, int err)
{
    if (error)
        *error = files::DisplayName(name) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(err));
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

// Writes a new file front to back. A file flushed before it is named has the writeback of
// every few megabytes started as they are complete: the disk works while the rest is produced,
// and the flush only waits for the last part. A file not flushed is left to the kernel.
class StreamingWriter
{
public:
    explicit StreamingWriter(int fd, bool startWriteback = true)
        : m_fd(fd), m_startWriteback(startWriteback)
    {
    }
    bool write(const char *data, std::size_t size)
    {
        if (!writeAll(m_fd, data, size))
            return false;
        m_written += static_cast<off_t>(size);
        if (m_startWriteback && m_written - m_started >= kWritebackStep) {
            ::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
            m_started = m_written;
        }
        return true;
    }

private:
    static constexpr off_t kWritebackStep = off_t(8) << 20;
    int m_fd;
    bool m_startWriteback;
    off_t m_written = 0;
    off_t m_started = 0;
};

// Writes what fill produces into a new temporary file beside to, flushes it and gives it the
// name to unless that name exists.
bool writeNew(const QString &to, const std::function<bool(int fd)> &fill, QString *error,
              bool syncToDisk = true)
{
    const std::filesystem::path target = files::PathFromName(to);
    std::string leaf(".");
    leaf.append(target.filename().string()).append(".lxtmp-XXXXXX");
    std::string tmpl = (target.parent_path() / leaf).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        setError(error, to, errno);
        return false;
    }
    bool ok = fill(fd) && (!syncToDisk || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::link(tmpl.c_str(), target.c_str()) != 0) {
        err = errno;
        // A file system without hard links: a rename that never replaces.
        ok = (err == EPERM || err == EOPNOTSUPP) &&
             ::renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && err != EEXIST && (err == EPERM || err == EOPNOTSUPP))
            err = errno;
    }
    ::unlink(tmpl.c_str());
    if (!ok)
        setError(error, to, err);
    return ok;
}

} // namespace

bool CopyFileNoReplace(const QString &from, const QString &to, QString *error)
{
    const std::filesystem::path source = files::PathFromName(from);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, from, errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        setError(error, from, EINVAL);
        return false;
    }
    const bool ok = writeNew(
        to,
        [&](int out) {
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
            StreamingWriter writer(out);
            std::vector<char> buffer(1 << 18);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                if (n == 0)
                    return ::fchmod(out, st.st_mode & 07777) == 0;
                if (!writer.write(buffer.data(), static_cast<std::size_t>(n)))
                    return false;
            }
        },
        error);
    ::close(in);
    return ok;
}

bool WriteNewFileNoReplace(const QString &to, const QByteArray &bytes, QString *error)
{
    return writeNew(
        to,
        [&](int out) {
            return StreamingWriter(out).write(bytes.constData(),
                                              static_cast<std::size_t>(bytes.size())) &&
                   ::fchmod(out, 0644) == 0;
        },
        error);
}

bool WriteNewFileNoReplace(const QString &to,
                           const std::function<bool(const NewFileSink &)> &produce, QString *error,
                           bool syncToDisk)
{
    return writeNew(
        to,
        [&](int out) {
            StreamingWriter writer(out, syncToDisk);
            return produce([&writer](QByteArrayView part) {
                       return writer.write(part.data(), static_cast<std::size_t>(part.size()));
                   }) &&
                   ::fchmod(out, 0644) == 0;
        },
        error, syncToDisk);
}

bool MoveFileNoReplace(const QString &from, const QString &to, QString *error)
{
    const std::filesystem::path a = files::PathFromName(from);
    const std::filesystem::path b = files::PathFromName(to);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        if (::link(a.c_str(), b.c_str()) == 0) {
            ::unlink(a.c_str());
            return true;
        }
        err = errno;
    }
    if (err != EXDEV) {
        setError(error, to, err);
        return false;
    }
    // Another file system: the copy is on disk before the original goes.
    if (!CopyFileNoReplace(from, to, error))
        return false;
    if (::unlink(a.c_str()) != 0) {
        setError(error, from, errno);
        return false;
    }
    return true;
}

QString StructureKeepingTarget(const QString &fileName, const QString &subFolder,
                               const QString &sourceRoot, const QString &destination)
{
    if (subFolder.contains(u'/') || subFolder == u"." || subFolder == u"..")
        return {};
    const QString folder = fileName.left(fileName.lastIndexOf(u'/'));
    if (!FolderIsInside(folder, sourceRoot))
        return {};
    QString target = files::WithoutTrailingSlash(destination);
    if (!subFolder.isEmpty())
        target += u'/' + subFolder;
    const QString relative = NewSubFolderFrom(fileName, sourceRoot);
    if (!relative.isEmpty())
        target += u'/' + relative;
    return target + u'/' + fileName.mid(fileName.lastIndexOf(u'/') + 1);
}

bool CopyOrMoveKeepingStructure(const QString &fileName, const QString &subFolder,
                                const QString &sourceRoot, const QString &destination, bool copy,
                                QString *error)
{
    const QString target = StructureKeepingTarget(fileName, subFolder, sourceRoot, destination);
    if (target.isEmpty()) {
        if (error)
            *error = files::DisplayName(fileName) + QStringLiteral(": no folder to put it in");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(files::PathFromName(target).parent_path(), ec);
    if (ec) {
        if (error)
            *error = files::DisplayName(target) + QStringLiteral(": ") +
                     QString::fromStdString(ec.message());
        return false;
    }
    return copy ? CopyFileNoReplace(fileName, target, error)
                : MoveFileNoReplace(fileName, target, error);
}

} // namespace lx
