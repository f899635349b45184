/*
 * Lists or deletes the files that the folder walker finds for a set of masks. Both public
 * functions run the walk to its end first and only then go through the collected names, so
 * deleting does not disturb a walk in progress. Empty sub-folders are removed last, once their
 * files are gone.
 */
#include "platform/files/matching_files.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/native_names.h"

#include <unistd.h>

namespace lx {

namespace {

// Leaves its results in walker, which the caller must keep alive while forEachFile or Folders()
// reads them.
void findFiles(TFileAndDirIterator &walker, const QString &folder, const QString &specifications,
               bool subFolders)
{
    walker.HeadDir = folder;
    walker.FileMask = specifications;
    walker.SubFolders = subFolders;
    walker.SortByName = true;
    walker.ReadZips = false;
    (void)walker.IterateFindingFiles();
}

// Visits the walker's folders in order and passes the full name of each file in them to f.
template <class F> void forEachFile(const TFileAndDirIterator &walker, F &&f)
{
    for (int i = 0; i < walker.FolderfulCount(); ++i) {
        const TFolderful *folderful = walker.fGetOneFolderful(i);
        for (int n = 0; n < folderful->fGetTotalFiles(); ++n)
            f(folderful->fGetAFullname(n));
    }
}

} // namespace

QStringList ListMatchingFiles(const QString &folder, const QString &specifications, bool subFolders)
{
    TFileAndDirIterator walker;
    findFiles(walker, folder, specifications, subFolders);
    QStringList names;
    forEachFile(walker, [&](const QString &name) { names.append(name); });
    return names;
}

DeletedFiles DeleteMatchingFiles(const QString &folder, const QString &specifications,
                                 bool subFolders, bool removeEmptySubFolders)
{
    DeletedFiles result;
    TFileAndDirIterator walker;
    findFiles(walker, folder, specifications, subFolders);
    forEachFile(walker, [&](const QString &name) {
        // unlink removes a symbolic link itself, never its target.
        if (::unlink(files::PathFromName(name).c_str()) == 0)
            ++result.deleted;
        else
            result.failed.append(name);
    });
    if (removeEmptySubFolders && subFolders) {
        // Folders() lists each folder before its sub-folders; the head folder is the first.
        const QStringList folders = walker.Folders();
        // Going backwards reaches sub-folders before their parents: for "/h", "/h/a", "/h/a/b" it
        // tries "/h/a/b", then "/h/a", and stops before index 0, the head folder. rmdir refuses a
        // folder that still holds something, so its result needs no check.
        for (qsizetype i = folders.size() - 1; i >= 1; --i)
            (void)::rmdir(files::PathFromName(folders[i]).c_str());
    }
    return result;
}

} // namespace lx
