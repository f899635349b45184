#pragma once

// Moving and copying files without ever replacing an existing file. Names are suite names
// (platform/system/native_names.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace lx {

// Moves (renames) from to to; false when to exists, or the move fails. A move within one
// file system is one rename that never replaces (renameat2 RENAME_NOREPLACE, or link and
// unlink where the file system lacks it); across file systems the file is copied, flushed to
// disk, and only then deleted.
[[nodiscard]] bool MoveFileNoReplace(const QString &from, const QString &to,
                                     QString *error = nullptr);

// Copies from to to: the bytes go to a temporary file in to's folder, flushed to disk, which
// then takes the name to only when no file has it. False (and nothing left behind) when to
// exists or anything fails.
[[nodiscard]] bool CopyFileNoReplace(const QString &from, const QString &to,
                                     QString *error = nullptr);
// The same for bytes already in memory (a zip member).
[[nodiscard]] bool WriteNewFileNoReplace(const QString &to, const QByteArray &bytes,
                                         QString *error = nullptr);
// The same for bytes that produce hands to its sink piece by piece; produce returning false
// abandons the file. Without syncToDisk the new file is not flushed before it takes its name:
// for a file whose sources stay where they are (nothing is lost when a crash cuts it short).
using NewFileSink = std::function<bool(QByteArrayView)>;
[[nodiscard]] bool WriteNewFileNoReplace(const QString &to,
                                         const std::function<bool(const NewFileSink &)> &produce,
                                         QString *error = nullptr, bool syncToDisk = true);

// The target of a copy or move that keeps the folder structure: destination, then subFolder
// (when not empty), then the file's folder relative to sourceRoot, then the file's name.
// Empty when subFolder is not one plain folder name (empty is fine; "/", "." and ".." are
// not) or the file lies outside sourceRoot.
QString StructureKeepingTarget(const QString &fileName, const QString &subFolder,
                               const QString &sourceRoot, const QString &destination);

// Copies or moves fileName to its StructureKeepingTarget, creating the folders. False when
// there is no target, the target exists (also the file itself) or the copy or move fails.
[[nodiscard]] bool CopyOrMoveKeepingStructure(const QString &fileName, const QString &subFolder,
                                              const QString &sourceRoot, const QString &destination,
                                              bool copy, QString *error = nullptr);

} // namespace lx
