#include "platform/files/file_backups.h"

#include "platform/files/file_moving.h"
#include "platform/system/native_names.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lx::files {

QString BackupNameOf(const QString &fileName)
{
    return fileName + QStringLiteral(".bak");
}

bool EnsureBackup(const QString &fileName, QString *error)
{
    if (!FileExists(fileName)) {
        if (error)
            *error = QStringLiteral("%1 does not exist").arg(DisplayName(fileName));
        return false;
    }
    const QString backup = BackupNameOf(fileName);
    struct stat st
    {
    };
    // Any name already there (a file, a link, a folder) is left as it is.
    if (::lstat(NativeFromName(backup).constData(), &st) == 0)
        return S_ISREG(st.st_mode) || FileExists(backup);
    return CopyFileNoReplace(fileName, backup, error);
}

bool FileIsWritable(const QString &fileName)
{
    return FileExists(fileName) && ::access(NativeFromName(fileName).constData(), W_OK) == 0;
}

qint64 FileSizeOf(const QString &fileName)
{
    struct stat st
    {
    };
    if (::stat(NativeFromName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

} // namespace lx::files
