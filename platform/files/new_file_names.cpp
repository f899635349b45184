/*
 * Finds names that no file has yet and uses them for new files and backups. NameNotTaken does the
 * counting and leaves the question of what is taken to its caller. ForcedToBeNewFile answers it
 * from the disk, or from a NewFileNames listing backed by the disk. DeleteFileKeepingBackup does
 * not rely on the answer alone: it moves the file with a call that never replaces, and tries again
 * if the name was lost.
 */
#include "platform/files/new_file_names.h"

#include "platform/files/file_backups.h"
#include "platform/files/file_moving.h"
#include "platform/system/native_names.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::files {

namespace {

bool nameExists(const QString &name)
{
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as a
    // taken name.
    struct stat st
    {
    };
    return ::lstat(NativeFromName(name).constData(), &st) == 0;
}

// The folder part of a name ("" for a bare name) and the name within it.
std::pair<QString, QString> splitName(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), fileName};
    return {slash == 0 ? QStringLiteral("/") : fileName.left(slash), fileName.mid(slash + 1)};
}

QString joined(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

// "a.txt" becomes "a_1.txt", then "a_2.txt". The loop has no upper limit, so taken must say false
// at some point.
QString NameNotTaken(const QString &name, const std::function<bool(const QString &)> &taken)
{
    if (!taken(name))
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a dot after the first character starts an ending: ".profile" becomes ".profile_1", and
    // "a.tar.gz" becomes "a.tar_1.gz".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (qint64 i = 1;; ++i) {
        const QString candidate = stem + u'_' + QString::number(i) + ext;
        if (!taken(candidate))
            return candidate;
    }
}

// Reads a folder once and answers later calls from the stored set. A folder that cannot be opened
// is stored as an empty set. The reference lets the caller add names to the stored listing.
QSet<QString> &NewFileNames::namesIn(const QString &folder)
{
    auto it = m_folders.find(folder);
    if (it != m_folders.end())
        return *it;
    QSet<QString> names;
    const QByteArray native = NativeFromName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(native.constData()), ::closedir);
    if (dir) {
        while (const dirent *e = ::readdir(dir.get())) {
            const QByteArrayView entry(e->d_name);
            if (entry != "." && entry != "..")
                names.insert(NameFromNative(entry));
        }
    }
    return *m_folders.insert(folder, std::move(names));
}

// Only chooses a name and creates nothing. Without known, a second call before the file is made
// gives the same name again; with known, each chosen name is recorded and not given out twice.
QString ForcedToBeNewFile(const QString &fileName, NewFileNames *known)
{
    const auto [folder, name] = splitName(fileName);
    if (!known)
        return joined(folder, NameNotTaken(name, [&](const QString &n) {
                          return nameExists(joined(folder, n));
                      }));
    QSet<QString> &names = known->namesIn(folder);
    const QString chosen = NameNotTaken(name, [&](const QString &n) {
        if (names.contains(n))
            return true;
        // Made after the listing: remember it and go on.
        if (nameExists(joined(folder, n))) {
            names.insert(n);
            return true;
        }
        return false;
    });
    names.insert(chosen);
    return joined(folder, chosen);
}

bool RemovedEmptyFolder(const QString &folder)
{
    if (folder.isEmpty() || !DirExists(folder))
        return false;
    // rmdir removes only an empty folder.
    return ::rmdir(NativeFromName(folder).constData()) == 0;
}

bool DeleteFileKeepingBackup(const QString &fileName, QString *backupName)
{
    if (!nameExists(fileName))
        return false;
    // The search for a free name works on the bare name, so the folder is split off here and
    // joined again for each test.
    const auto [folder, name] = splitName(BackupNameOf(fileName));
    // A move that never replaces: should another file take the chosen name meanwhile, the next
    // free name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString backup = joined(folder, NameNotTaken(name, [&](const QString &n) {
                                          return nameExists(joined(folder, n));
                                      }));
        if (MoveFileNoReplace(fileName, backup)) {
            if (backupName)
                *backupName = backup;
            return true;
        }
        // The move failed. If the original is gone or the chosen name is still free, the cause was
        // not a lost name and another try would not help. Only when the name has been taken
        // meanwhile does the loop go on, at most 100 times in all.
        if (!nameExists(fileName) || !nameExists(backup))
            return false;
    }
    return false;
}

} // namespace lx::files
