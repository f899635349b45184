/*
 * Creates, copies and moves files so that a name already in use is never overwritten. Copies and
 * new files go through writeNew, which fills a temporary file and publishes it under the final
 * name as the last step. A move tries a rename first and falls back to the copy, followed by
 * deleting the original, only between file systems. CopyOrMoveKeepingStructure works out the
 * target, makes its folders and then picks one of the two. The existence test is left to the
 * system call that assigns the name, so there is no gap between a check and its use.
 */
#include "platform/files/file_moving.h"

#include "platform/files/file_name_cleaning.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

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

// Takes the error number as a value because later calls such as close may change errno before the
// message is built.
void setError(QString *error, const QString &name, int err)
{
    if (error)
        *error = files::DisplayName(name) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(err));
}

// Writes what fill produces into a new temporary file beside to, flushes it and gives it the
// name to unless that name exists.
bool writeNew(const QString &to, const std::function<bool(int fd)> &fill, QString *error,
              bool syncToDisk = true)
{
    const std::filesystem::path target = files::PathFromName(to);
    // The temporary file must lie in the target's own folder, since link and rename work only
    // within one file system. For "/d/a.txt" the template is "/d/.a.txt.lxtmp-XXXXXX"; mkstemp
    // replaces the X's in place, so tmpl afterwards holds the real name.
    std::string leaf(".");
    leaf.append(target.filename().string()).append(".lxtmp-XXXXXX");
    std::string tmpl = (target.parent_path() / leaf).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        setError(error, to, errno);
        return false;
    }
    // The data is flushed before the file gets its final name, so that after a crash the name does
    // not stand for bytes that were never written. errno is saved at once because close may
    // overwrite it.
    bool ok = fill(fd) && (!syncToDisk || ::fsync(fd) == 0);
    int err = errno;
    // close can be the first call to report a failed write, so its failure also stops the file
    // from being published. An earlier error keeps its own number.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // link fails with EEXIST when the name is taken, where a plain rename would replace the file.
    // After a successful link the file has two names, and the unlink below drops the temporary
    // one; on failure the same unlink removes the unfinished file.
    if (ok && ::link(tmpl.c_str(), target.c_str()) != 0) {
        err = errno;
        // A file system without hard links: a rename that never replaces.
        ok = (err == EPERM || err == EOPNOTSUPP) &&
             ::renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        // When the rename was tried as well, its error is the one to report; otherwise the error
        // of link stands.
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
    // Tests the descriptor already open, not the name, so the answer is about the very file that
    // is read below.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        setError(error, from, EINVAL);
        return false;
    }
    const bool ok = writeNew(
        to,
        [&](int out) {
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
            StreamingWriter writer(out, true);
            std::vector<char> buffer(1 << 18);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                // A read interrupted by a signal has failed to deliver nothing yet and is simply
                // repeated.
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                // End of file. mkstemp creates files that only the owner can read and write, so
                // the source's mode is applied here, before the file gets its name. The mask drops
                // the file type: 0100644 becomes 0644.
                if (n == 0)
                    return ::fchmod(out, st.st_mode & 07777) == 0;
                if (!writer.write(QByteArrayView(buffer.data(), n)))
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
            // Without fchmod the file would keep the owner-only mode that mkstemp gives it; fchmod
            // is not affected by the umask.
            return StreamingWriter(out, true).write(bytes) && ::fchmod(out, 0644) == 0;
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
            // The sink refers to the local writer, so produce must not keep it for use after
            // returning. A false from produce makes writeNew remove the temporary file.
            return produce([&writer](QByteArrayView part) { return writer.write(part); }) &&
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
    // These errors mean that the kernel or the file system lacks the no-replace rename. link gives
    // the same guarantee, as it too refuses an existing name.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        if (::link(a.c_str(), b.c_str()) == 0) {
            ::unlink(a.c_str());
            return true;
        }
        err = errno;
    }
    // Only EXDEV, a move between file systems, goes on to the copy. Any other error ends here,
    // including EEXIST from either attempt.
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

// With file "/src/x/f.txt", root "/src", destination "/out" and subFolder "New", the relative
// folder is "x" and the result is "/out/New/x/f.txt". An empty subFolder gives "/out/x/f.txt".
QString StructureKeepingTarget(const QString &fileName, const QString &subFolder,
                               const QString &sourceRoot, const QString &destination)
{
    if (subFolder.contains(u'/') || subFolder == u"." || subFolder == u"..")
        return {};
    const QString folder = fileName.left(fileName.lastIndexOf(u'/'));
    // Needed because NewSubFolderFrom returns an empty string both for a file directly in the root
    // and for one outside it; only this test tells them apart.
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
    // Folders that already exist are no error here; ec is set only when one cannot be made.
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
