#include "platform/system/user_filter.h"

#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lx {

namespace {

// Owned by the user or root, and writable by no one else.
bool safeOwnerAndMode(const struct stat &st)
{
    return (st.st_uid == ::getuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The resolved path of a name (symbolic links followed), when the loader can be given it: its
// bytes must read back the same through the loader's own encoding of names.
QString CanonicalFilterPath(const QString &fileName)
{
    char *resolved = ::realpath(files::NativeFromName(fileName).constData(), nullptr);
    if (!resolved)
        return {};
    const QByteArray bytes(resolved);
    ::free(resolved);
    const QString name = QFile::decodeName(bytes);
    return QFile::encodeName(name) == bytes ? name : QString();
}

void logLine(const QString &line)
{
    if (global_keeping_log)
        AddToLogFile(line, true);
}

} // namespace

bool UserFilterFileIsSafe(const QString &fileName, QString *why)
{
    auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (fileName.isEmpty())
        return refuse(QStringLiteral("no file is named"));
    if (!QDir::isAbsolutePath(fileName))
        return refuse(QStringLiteral("the path is not absolute"));
    // The file the name leads to, and its folder, both checked as they are.
    const QString real = CanonicalFilterPath(fileName);
    if (real.isEmpty())
        return refuse(QStringLiteral("the file does not exist"));
    const QByteArray path = QFile::encodeName(real);
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("it is not a regular file"));
    if (!safeOwnerAndMode(st))
        return refuse(QStringLiteral("others could have changed the file"));
    const QByteArray folder = QFile::encodeName(QFileInfo(real).absolutePath());
    struct stat dir
    {
    };
    if (::stat(folder.constData(), &dir) != 0 || !S_ISDIR(dir.st_mode) || !safeOwnerAndMode(dir))
        return refuse(QStringLiteral("others could have changed its folder"));
    return true;
}

bool UserFilterLibrary::Load(const QString &fileName, QString *why)
{
    Unload();
    QString reason;
    if (!UserFilterFileIsSafe(fileName, &reason)) {
        logLine(QStringLiteral("User filter %1 refused: %2").arg(fileName, reason));
        if (why)
            *why = reason;
        return false;
    }
    m_library.setFileName(CanonicalFilterPath(fileName));
    if (!m_library.load()) {
        reason = m_library.errorString();
        logLine(QStringLiteral("User filter %1 not loaded: %2").arg(fileName, reason));
        if (why)
            *why = reason;
        return false;
    }
    logLine(QStringLiteral("User filter loaded: %1").arg(fileName));
    return true;
}

void *UserFilterLibrary::Function(const char *name)
{
    return m_library.isLoaded() ? reinterpret_cast<void *>(m_library.resolve(name)) : nullptr;
}

void UserFilterLibrary::Unload()
{
    if (m_library.isLoaded())
        m_library.unload();
}

} // namespace lx
