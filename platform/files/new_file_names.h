#pragma once

// Names that no file has yet, removing a folder once it is empty, and deleting a file so that
// its content stays as a backup. Names are suite names (platform/system/native_names.h).

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace lx::files {

// The first of "<stem><ext>", "<stem>_1<ext>", "<stem>_2<ext>", ... for which taken is false;
// the extension is the part from the last "." of the name (none when it has no "." or only a
// leading one).
QString NameNotTaken(const QString &name, const std::function<bool(const QString &)> &taken);

// The names of the folders that ForcedToBeNewFile has seen: each folder is listed once, then
// the names it gave are added. A file made by someone else after the listing is still found,
// since the name chosen is also checked on disk. Keep one for the files of one run.
class NewFileNames
{
public:
    // The names listed in folder (without trailing "/") plus those given since.
    QSet<QString> &namesIn(const QString &folder);
    // Whether folder was listed (it existed then).
    bool knows(const QString &folder) const { return m_folders.contains(folder); }
    void clear() { m_folders.clear(); }

private:
    QHash<QString, QSet<QString>> m_folders;
};

// fileName when no file, folder or link has that name, otherwise the first free name of the
// NameNotTaken rule in the same folder. With known, the folder is listed once for all calls;
// without it, each candidate is looked up on disk.
QString ForcedToBeNewFile(const QString &fileName, NewFileNames *known = nullptr);

// Removes folder when it exists and holds nothing; true when it was removed.
bool RemovedEmptyFolder(const QString &folder);

// Moves the file aside to its backup name (BackupNameOf), or, when an earlier backup has that
// name, to the first free name of the NameNotTaken rule for it: an earlier backup is never
// overwritten. True when the file is gone from its name and its bytes lie in the backup.
[[nodiscard]] bool DeleteFileKeepingBackup(const QString &fileName, QString *backupName = nullptr);

} // namespace lx::files
