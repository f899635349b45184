#pragma once

// Listing and deleting the files under a folder that match Windows file specifications, by
// the folder walker's rules: dot-names are skipped, symbolic links to folders are never
// followed, pipes, sockets and devices are never taken, and nothing outside the folder is
// touched. Zip archives are files like any other.

#include <QString>
#include <QStringList>

namespace lx {

// The full names of the matching files under folder (in its sub-folders too when asked), in
// the walker's order. Yields like the walker; a panic state above 0 ends the listing early.
QStringList ListMatchingFiles(const QString &folder, const QString &specifications,
                              bool subFolders);

struct DeletedFiles
{
    int deleted = 0;
    // The files that could not be deleted.
    QStringList failed;
};

// Deletes the matching files under folder (in its sub-folders too when asked). A symbolic
// link is deleted as a link. With removeEmptySubFolders, every sub-folder walked that is
// empty afterwards is removed, deepest first; folder itself is never removed.
DeletedFiles DeleteMatchingFiles(const QString &folder, const QString &specifications,
                                 bool subFolders, bool removeEmptySubFolders);

} // namespace lx
